#pragma once

#include "masterdata/customertreeservice.h"
#include "platform/core/status.h"

#include <QDialog>
#include <functional>

class QLineEdit;

// The new-customer window: seven boxes, Enter moves to the next one. "确定&T" hands the typed
// customer to the confirm action and closes when it succeeds.
class NewCustomerDialog : public QDialog
{
    Q_OBJECT
public:
    using ConfirmAction = std::function<Status(const NewCustomer &)>;

    explicit NewCustomerDialog(QWidget *parent = nullptr);

    void setConfirmAction(ConfirmAction action) { m_confirm = std::move(action); }
    void clearBoxes();
    NewCustomer customer() const;

    // What "确定&T" does; a refusal of the confirm action keeps the window open.
    Status confirm();

private:
    QLineEdit *m_customerCodeEdit, *m_customerNameEdit, *m_addressEdit, *m_contactEdit, *m_phoneEdit,
        *m_mobileEdit, *m_remarkEdit;
    ConfirmAction m_confirm;
};
