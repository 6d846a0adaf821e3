/*
 * Builds the find dialog of a DataGrid. prepare refills the column choice from the grid's visible
 * columns each time and keeps the earlier choice when it is still listed. Both find buttons go
 * through find, which passes the text, field and direction to DataGrid::find. The dialog holds no
 * search position of its own.
 */
#include "platform/grid/gridfinddialog.h"

#include "platform/grid/datagrid.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GridFindDialog::GridFindDialog(DataGrid *grid)
    : QDialog(grid), m_grid(grid), m_text(new QLineEdit(this)), m_column(new QComboBox(this))
{
    setObjectName(QStringLiteral("GridFindDialog"));
    setWindowTitle(QStringLiteral("查找"));
    m_text->setObjectName(QStringLiteral("findText"));
    m_column->setObjectName(QStringLiteral("findColumn"));
    m_column->setMinimumContentsLength(12);

    auto *next = new QPushButton(QStringLiteral("查找下一个(&N)"), this);
    next->setObjectName(QStringLiteral("findNext"));
    // Enter in the text box runs find next; the other buttons are kept from becoming the default.
    next->setDefault(true);
    auto *previous = new QPushButton(QStringLiteral("查找上一个(&P)"), this);
    previous->setObjectName(QStringLiteral("findPrevious"));
    previous->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("关闭(&X)"), this);
    close->setObjectName(QStringLiteral("findClose"));
    close->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容："), m_text);
    form->addRow(QStringLiteral("查找范围："), m_column);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(next);
    buttons->addWidget(previous);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(next, &QPushButton::clicked, this, &GridFindDialog::findNext);
    connect(previous, &QPushButton::clicked, this, &GridFindDialog::findPrevious);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void GridFindDialog::prepare()
{
    // The current field is read before clearing; if it is no longer listed, the choice falls back
    // to index 0, whose data is the empty string meaning every column.
    const QString keep = field();
    m_column->clear();
    m_column->addItem(QStringLiteral("全部栏目"), QString());
    for (const GridColumn &c : m_grid->columns()) {
        const int logical = m_grid->modelColumn(c.field());
        // Columns missing from the model (negative index), hidden columns and tick-box columns are
        // not offered.
        if (logical < 0 || m_grid->isColumnHidden(logical) || c.isCheckBox())
            continue;
        QString title = c.title().isEmpty() ? c.field() : c.title();
        // A two-line title such as "纸板|单价" is listed as "纸板单价".
        title.remove(QLatin1Char('|'));
        m_column->addItem(title, c.field());
    }
    const int again = m_column->findData(keep);
    m_column->setCurrentIndex(again >= 0 ? again : 0);
    m_text->setFocus();
    m_text->selectAll();
}

QString GridFindDialog::field() const
{
    return m_column->currentData().toString();
}

QString GridFindDialog::text() const
{
    return m_text->text();
}

void GridFindDialog::findNext()
{
    find(true);
}

void GridFindDialog::findPrevious()
{
    find(false);
}

void GridFindDialog::find(bool forward)
{
    // Text of only spaces starts no search, but the text is passed untrimmed when searched.
    if (m_text->text().trimmed().isEmpty()) {
        m_text->setFocus();
        return;
    }
    m_grid->find(m_text->text(), field(), forward);
}
