/*
 * Dialog for entering a new customer, with seven line edits in a form and Enter moving focus from
 * box to box and then to the OK button. customer() gathers the boxes into a NewCustomer. confirm()
 * checks the name and passes the customer to the m_confirm callback when one is set, and closes
 * the dialog only when that succeeds.
 */
#include "Acust.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TAcustform::TAcustform(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Acustform"));
    setWindowTitle(QStringLiteral("新建客户"));
    auto *form = new QFormLayout;
    auto box = [&](const char *name, const QString &label) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        form->addRow(label, edit);
        return edit;
    };
    m_khno = box("khno", QStringLiteral("客户编号"));
    m_khmc = box("khmc", QStringLiteral("客户名称"));
    m_khmc->setMaxLength(255);
    m_shdz = box("shdz", QStringLiteral("送货地址"));
    m_lxr = box("lxr", QStringLiteral("联系人"));
    m_lxdh = box("lxdh", QStringLiteral("联系电话"));
    m_sj = box("sj", QStringLiteral("手机"));
    m_bz = box("bz", QStringLiteral("备注"));

    auto *ok = new QPushButton(QStringLiteral("确定&T"), this);
    auto *close = new QPushButton(QStringLiteral("关闭&X"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    close->setObjectName(QStringLiteral("closeButton"));
    // Enter belongs to the boxes, so no button may be the default.
    for (QPushButton *b : {ok, close}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // The lambda drops the Status from confirm(), so a failure simply leaves the dialog open.
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    const QList<QLineEdit *> order{m_khno, m_khmc, m_shdz, m_lxr, m_lxdh, m_sj, m_bz};
    for (int i = 0; i < order.size(); ++i) {
        // Enter in the last box moves focus to OK instead of confirming, so the user still has to
        // press or click the button.
        QWidget *next = i + 1 < order.size() ? static_cast<QWidget *>(order[i + 1]) : ok;
        connect(order[i], &QLineEdit::returnPressed, next, [next] { next->setFocus(Qt::TabFocusReason); });
        if (i + 1 < order.size())
            setTabOrder(order[i], order[i + 1]);
    }
    setTabOrder(m_bz, ok);
    setTabOrder(ok, close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

void TAcustform::clearBoxes()
{
    // Empties every box and puts focus back on the code box, ready for the next customer.
    for (QLineEdit *e : {m_khno, m_khmc, m_shdz, m_lxr, m_lxdh, m_sj, m_bz})
        e->clear();
    m_khno->setFocus();
}

NewCustomer TAcustform::customer() const
{
    NewCustomer c;
    c.code = m_khno->text();
    c.name = m_khmc->text();
    c.address = m_shdz->text();
    c.contact = m_lxr->text();
    c.phone = m_lxdh->text();
    c.mobile = m_sj->text();
    c.remark = m_bz->text();
    return c;
}

Status TAcustform::confirm()
{
    const NewCustomer c = customer();
    // A name that cleanName() reduces to nothing fails with an empty message and keeps the dialog
    // open, without calling m_confirm.
    if (CustomerTreeService::cleanName(c.name).isEmpty())
        return Status::failure(QString());
    // With no callback set, any name that passes the check is accepted.
    const Status s = m_confirm ? m_confirm(c) : Status::success();
    if (s)
        accept();
    return s;
}
