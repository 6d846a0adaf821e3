#pragma once

#include "entry/linecalculator.h"
#include "entry/workinglinesservice.h"
#include "platform/core/status.h"
#include "store/workinglisthold.h"

#include <QDate>
#include <QHash>
#include <QWidget>

class AppContext;
class DataGrid;
class IdleRefresh;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class SqlRowModel;
class ProductPickerDialog;

// The entry tab "打印送货单": the selected customer's details and note header (kpan, titlepan),
// its working lines in `hgrid`, the received and owed amounts and the total in capitals.
class EntryPage : public QWidget
{
    Q_OBJECT
public:
    explicit EntryPage(AppContext &ctx, QWidget *parent = nullptr);
    ~EntryPage() override;

    // Shows a customer (the tree's selection); 0 clears the page. The clerk takes the customer's
    // list; when another clerk has it, the page only shows it (isReadOnly()) and says who.
    Status setCustomer(int psid);
    bool isReadOnly() const { return m_readOnly; }
    // The hold timer's step, every few seconds: notices a takeover at once, and tells the other
    // programs every HeartbeatSeconds that this clerk is still there.
    void checkHold();
    // "接手开单": asks, then takes the list from the clerk who has it.
    void takeOver();
    int customerPsid() const { return m_psid; }
    QString customerName() const;

    // The note header as the save buttons hand it on.
    QString noteNumber() const;
    void setNoteNumber(const QString &number);
    // The keyboard focus to the note number, where a new note starts.
    void focusNoteNumber();
    QDate noteDate() const;
    void setNoteDate(const QDate &date);
    QString receivedText() const;
    // Writes a pending line edit; the refusal comes back when the line cannot be written.
    Status commitPendingEdit();
    // Writes header fields whose text differs from the customer row (one still being typed in);
    // whatever reads the customer row for the note calls this first.
    Status flushHeader();

    DataGrid *grid() const { return m_grid; }
    SqlRowModel *lines() const { return m_lines; }
    ProductPickerDialog *productPicker();

    // Lines or amounts changed: capitals text and owed amount again.
    void refreshTotals();
    // The code field's action (Enter or leaving it).
    void pickByCode();
    // Right-click menu actions.
    void addLine();
    void deleteCurrentLine();
    void deleteAllLines();
    void showProductPicker();
    void showOrderPicker();
    void showFormulaWindow();
    // A product picked in the products window (pick mode "xz") after the code field matched several:
    // asks before a product already on the lines goes in again, then adds it as a new line. False
    // when the user said No (the products window stays open).
    bool addPickedProduct(const QVariantMap &product);

Q_SIGNALS:
    // Several products match the code field: the products window is to settle it.
    void productsWindowRequested(const QString &text);
    void customerRenamed(int psid, const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    // Another clerk changed working lines: this customer's are read again, on the same line, unless
    // a line typed here waits to be stored (then a little later).
    void followChanges();
    void fillCustomer(const QSqlRecord &row);
    void headerFieldLeft();
    void renameFromField();
    // 本单已收款: each key shows the owed amount; the amounts are stored when the box is left.
    void receivedTyped();
    void receivedLeft();
    Status storeReceived();
    Status recomputeRow(int row);
    Status applyTaxRule(int row, const QString &field);
    void reloadLines();
    // Read-only or editable, as the hold says; `lost` when the list has just gone to another clerk.
    void applyHold(const WorkingListHold::State &state, bool lost = false);
    void setReadOnly(bool on);
    // True (and said why) when the page only shows the lines.
    bool refusedWhenReadOnly();
    // Writes what the clerk typed before the page shows something else; what another clerk's
    // takeover refused is dropped with its message.
    Status settlePending();

    AppContext &m_ctx;
    WorkingLinesService m_service;
    LineCalculator m_calculator;
    int m_psid = 0;
    QString m_name;
    bool m_filling = false;
    bool m_picking = false;          // a code is being looked up (its message box takes the focus)
    bool m_receivedPending = false;  // 本单已收款 typed but not stored yet
    double m_total = 0;              // the working total, as the footer shows it
    CustomerAllowances m_allowances; // the selected customer's 参数1 and 参数2
    int m_computedRow = -1;          // the row computed as its cell was left, not edited since

    QLineEdit *m_customerCodeEdit, *m_customerNameEdit, *m_addressEdit, *m_phoneEdit, *m_mobileEdit,
        *m_contactEdit, *m_remarkEdit, *m_allowance1Edit, *m_allowance2Edit;
    QLineEdit *m_noteNumberEdit, *m_dateTextEdit, *m_orderNumberEdit;
    QDateEdit *m_datePicker;
    QComboBox *m_vehicleBox, *m_invoicingBox, *m_shippingBox, *m_paymentBox, *m_salesmanBox;
    QLineEdit *m_receivedEdit, *m_owedEdit, *m_productCodeEdit, *m_capitalsEdit;
    DataGrid *m_grid;
    SqlRowModel *m_lines;
    QMenu *m_menu;
    QList<QWidget *> m_enterOrder;
    struct HeaderField {
        QLineEdit *box; // a combo's own line edit for the drop-downs
        QString column;
    };
    QList<HeaderField> m_headerFields;
    QHash<QString, QString> m_headerStored;
    IdleRefresh *m_followChanges = nullptr; // header texts as the customer row holds them
    ProductPickerDialog *m_picker = nullptr;

    WorkingListHold m_hold;
    bool m_readOnly = false;
    std::optional<WorkingListHold::Holder> m_holder; // who has the list while the page only shows it
    QWidget *m_holdBar;
    QLabel *m_holdLabel;
    QPushButton *m_takeOverButton, *m_orderButton;
    QTimer *m_holdTimer;
    int m_ticksSinceBeat = 0;
};
