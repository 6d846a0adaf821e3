/*
 * Builds the new-customer form, seven line edits above an OK and a close button, and chains
 * keyboard movement through them. customer() gathers the boxes' text into a NewCustomer. confirm()
 * passes that customer to the action set with setConfirmAction(), or, when none is set, only
 * checks the cleaned name, and it accepts the dialog on success. clearBoxes() empties every box
 * for another entry and puts the caret back in the first.
 */
#include "entry/newcustomerdialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

NewCustomerDialog::NewCustomerDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Acustform"));
    setObjectName(QStringLiteral("TAcustform"));
    setWindowTitle(QStringLiteral("新建客户"));
    auto *form = new QFormLayout;
    // Creates one labelled box with the given object name and adds it as a form row, so the order
    // of the calls below is the order of the rows.
    auto box = [&](const char *name, const QString &label) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        form->addRow(label, edit);
        return edit;
    };
    m_customerCodeEdit = box("khno", QStringLiteral("客户编号"));
    m_customerNameEdit = box("khmc", QStringLiteral("客户名称"));
    m_addressEdit = box("shdz", QStringLiteral("送货地址"));
    // Room for a whole street address ("广东省东莞市长安镇工业路 88 号 3 栋").
    m_addressEdit->setMinimumWidth(m_addressEdit->fontMetrics().horizontalAdvance(QString(26, QChar(u'国'))));
    m_contactEdit = box("lxr", QStringLiteral("联系人"));
    m_phoneEdit = box("lxdh", QStringLiteral("联系电话"));
    m_mobileEdit = box("sj", QStringLiteral("手机"));
    m_remarkEdit = box("bz", QStringLiteral("备注"));

    auto *ok = new QPushButton(QStringLiteral("确定&T"), this);
    auto *close = new QPushButton(QStringLiteral("关闭&X"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    close->setObjectName(QStringLiteral("closeButton"));
    // Enter in a box moves to the next box, so no button may be the default; Enter on a focused
    // button presses it (the program's key filter).
    for (QPushButton *b : {ok, close}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // The confirm action shows its own refusals, an empty or too long name among them.
    connect(ok, &QPushButton::clicked, this, [this] { static_cast<void>(confirm()); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // One list drives both Enter and Tab: Enter in box i focuses box i + 1, and the last box hands
    // focus on to the OK button rather than back to the first box.
    const QList<QLineEdit *> order{m_customerCodeEdit, m_customerNameEdit, m_addressEdit, m_contactEdit,
                                   m_phoneEdit,        m_mobileEdit,       m_remarkEdit};
    for (int i = 0; i < order.size(); ++i) {
        // For the remark box (i = 6, the last of seven) next is the OK button.
        QWidget *next = i + 1 < order.size() ? static_cast<QWidget *>(order[i + 1]) : ok;
        // The lambda runs with next as its context object, so the connection ends if that widget
        // is destroyed.
        connect(order[i], &QLineEdit::returnPressed, next, [next] { next->setFocus(Qt::TabFocusReason); });
        if (i + 1 < order.size())
            setTabOrder(order[i], order[i + 1]);
    }
    // The tab chain then runs from the remark box to OK and on to close.
    setTabOrder(m_remarkEdit, ok);
    setTabOrder(ok, close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void NewCustomerDialog::clearBoxes()
{
    for (QLineEdit *e : {m_customerCodeEdit, m_customerNameEdit, m_addressEdit, m_contactEdit, m_phoneEdit,
                         m_mobileEdit, m_remarkEdit})
        e->clear();
    // Focus goes back to the code box, the first in the entry order.
    m_customerCodeEdit->setFocus();
}

NewCustomer NewCustomerDialog::customer() const
{
    NewCustomer c;
    c.code = m_customerCodeEdit->text();
    c.name = m_customerNameEdit->text();
    c.address = m_addressEdit->text();
    c.contact = m_contactEdit->text();
    c.phone = m_phoneEdit->text();
    c.mobile = m_mobileEdit->text();
    c.remark = m_remarkEdit->text();
    return c;
}

Status NewCustomerDialog::confirm()
{
    const NewCustomer c = customer();
    // With no confirm action only the name rule applies: the name is cleaned and then checked, and
    // the other boxes are not looked at.
    Status s =
        m_confirm ? m_confirm(c) : CustomerTreeService::checkName(CustomerTreeService::cleanName(c.name));
    if (s) {
        accept();
    } else {
        // Every refusal concerns the name (empty, too long, taken): back to it for mending.
        m_customerNameEdit->setFocus();
        m_customerNameEdit->selectAll();
    }
    // The status is returned for callers other than the button; the button's slot discards it.
    return s;
}
