/*
 * Lets the user choose which customers a batch of statements covers. It shows a checkable list
 * with every name ticked at first, a search box that hides names not containing the typed text,
 * buttons that tick or untick only the names shown, and a running count. tickedCustomers reads the
 * ticks in list order, hidden rows included, so a search narrows what the buttons change but not
 * what is returned.
 */
#include "statistics/statementcustomerdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

StatementCustomerDialog::StatementCustomerDialog(const QStringList &customers, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("statementCustomers"));
    setWindowTitle(QStringLiteral("批量对账单 - 选择客户"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查找客户："), this));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("customerSearch"));
    m_search->setClearButtonEnabled(true);
    top->addWidget(m_search, 1);
    auto *all = new QPushButton(QStringLiteral("全选"), this);
    all->setObjectName(QStringLiteral("tickAll"));
    auto *none = new QPushButton(QStringLiteral("全不选"), this);
    none->setObjectName(QStringLiteral("tickNone"));
    // autoDefault is off, so neither button becomes the dialog's default when it takes focus.
    for (QPushButton *b : {all, none}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    layout->addLayout(top);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("customerList"));
    m_list->setUniformItemSizes(true);
    for (const QString &name : customers) {
        auto *item = new QListWidgetItem(name, m_list);
        // Items are checkable but not selectable, so the tick is the only state an item carries.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    layout->addWidget(m_list, 1);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("tickedCount"));
    layout->addWidget(m_count);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setText(QStringLiteral("生成对账单"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(all, &QPushButton::clicked, this, [this] { tickShown(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickShown(false); });
    connect(m_search, &QLineEdit::textChanged, this, &StatementCustomerDialog::filter);
    connect(m_list, &QListWidget::itemChanged, this, &StatementCustomerDialog::updateCount);
    // Called once here so that the count and the OK button are right before any tick changes.
    updateCount();
    resize(420, 520);
}

QStringList StatementCustomerDialog::tickedCustomers() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->checkState() == Qt::Checked)
            out << m_list->item(i)->text();
    return out;
}

void StatementCustomerDialog::tickShown(bool ticked)
{
    {
        // One count at the end instead of one per customer of a long list.
        const QSignalBlocker quiet(m_list);
        for (int i = 0; i < m_list->count(); ++i)
            if (!m_list->item(i)->isHidden())
                m_list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    m_list->viewport()->update();
    updateCount();
}

void StatementCustomerDialog::filter(const QString &text)
{
    const QString wanted = text.trimmed();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem *item = m_list->item(i);
        // Matching is a case-insensitive substring test on the trimmed text, and an empty or
        // all-space search shows every name. Hidden items keep their ticks.
        item->setHidden(!wanted.isEmpty() && !item->text().contains(wanted, Qt::CaseInsensitive));
    }
}

void StatementCustomerDialog::updateCount()
{
    const qsizetype ticked = tickedCustomers().size();
    m_count->setText(QStringLiteral("已选 %1 / %2 个客户").arg(ticked).arg(m_list->count()));
    // Nothing ticked would otherwise read as "every customer" further on.
    m_ok->setEnabled(ticked > 0);
}
