#pragma once

#include <QStyledItemDelegate>

// Edits a formula's dimension cell with the pick list "长", "宽", "高" (free text still allowed,
// since a typed name that is none of these simply counts as 0).
class DimensionDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
};
