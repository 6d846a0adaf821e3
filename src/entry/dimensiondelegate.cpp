/*
 * Gives a dimension cell an editable combo box offering 长, 宽 and 高. The cell's text goes into the
 * box, and whatever text the box holds, picked or typed, goes back into the model.
 */
#include "entry/dimensiondelegate.h"

#include <QComboBox>

QWidget *DimensionDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->addItems({QStringLiteral("长"), QStringLiteral("宽"), QStringLiteral("高")});
    return box;
}

void DimensionDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // An editable box accepts any stored text here, even one not in the list.
    static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
}

void DimensionDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
}
