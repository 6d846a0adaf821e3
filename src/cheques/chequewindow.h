#pragma once

#include "cheques/chequefiller.h"
#include "platform/core/status.h"
#include "platform/report/renderedpage.h"
#include "platform/report/reporttemplate.h"
#include "platform/ui/settlingdialog.h"

#include <QHash>
#include <QVariantMap>
#include <functional>

class AppContext;
class ChequeCanvas;
class ChequeRegister;
class DataGrid;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class Report;

// The cheque window (TzpForm, "支票打印"): a cheque form with its boxes on top, the register of
// stored cheques below, and printing onto pre-printed cheque forms in four layouts.
class ChequeWindow : public SettlingDialog
{
    Q_OBJECT
public:
    // Opens a cheque template, filled with the cheque on screen, for moving its memos; it saves the
    // template back under its name itself.
    using DesignOpener = std::function<void(const QString &templateName, const ReportTemplate &filled)>;

    explicit ChequeWindow(AppContext &ctx, QWidget *parent = nullptr);
    ~ChequeWindow() override;

    // Reads the register again (pending edits are saved first).
    void openRegister();

    // The buttons' actions.
    void addCheque();
    void editCheque();
    [[nodiscard]] bool saveCheques();
    void deleteCheque();
    void popupPrintMenu();
    void printCheque(const ChequeLayout &layout);
    void designCheque(const ChequeLayout &layout);

    // Without an opener the four "… 设置" items are disabled.
    void setDesignOpener(DesignOpener opener);

    // The cheque on screen, zp columns by name (unsaved edits included).
    QVariantMap currentCheque() const;
    int currentRow() const { return m_row; }
    // The layout last printed; empty before the first print.
    QString lastLayout() const { return m_lastLayout; }
    // The layout's template filled with the cheque on screen, as it prints.
    Result<RenderedDocument> buildCheque(const ChequeLayout &layout);

    ChequeRegister *chequeRegister() const { return m_register; }
    DataGrid *grid() const { return m_grid; }
    QMenu *printMenu() const { return m_printMenu; }

protected:
    void showEvent(QShowEvent *event) override;
    bool settlePending() override;

private:
    struct Binding {
        QLineEdit *edit;
        QString field;
    };
    void build();
    QLineEdit *addBox(const QString &name, const QString &field, bool readOnly = false);
    void showRow(int row);
    void refreshBoxes();
    void updateEnabled();
    void changeDate(const QDate &date);
    [[nodiscard]] bool takeAmount();
    void changeCurrency(const QString &currency);
    void recomputeWords();
    // Loads the layout's stored template, or the program's own design of it when none is stored.
    Status loadTemplate(Report &report, const ChequeLayout &layout);

    AppContext &m_ctx;
    ChequeRegister *m_register = nullptr;
    int m_row = -1;
    QString m_lastLayout;
    DesignOpener m_designOpener;
    bool m_opened = false;

    ChequeCanvas *m_canvas = nullptr;
    QList<Binding> m_bindings;
    QDateEdit *m_datePicker = nullptr;
    QComboBox *m_currencyBox = nullptr;
    QLineEdit *m_amountEdit = nullptr;
    QLabel *m_signLabel = nullptr;
    QLineEdit *m_stubAmount = nullptr;
    QLineEdit *m_freeText = nullptr;
    DataGrid *m_grid = nullptr;
    QMenu *m_printMenu = nullptr;
    QList<QAction *> m_printActions;
    QList<QAction *> m_designActions;
    QList<QPushButton *> m_rowButtons;
};
