#pragma once

#include "platform/core/status.h"
#include "records/noteeditservice.h"

#include <QDialog>
#include <QHash>
#include <QVariantMap>
#include <optional>

class AppContext;
class DataGrid;
class SqlRowModel;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

// "送货单记录修改": one stored note's header (`titlepan`) and lines (`hgrid`), locked until
// "修改 &E" finds the note still "未打印"; "保存 &S" stores the header with its totals.
class NoteModifyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit NoteModifyDialog(AppContext &ctx, QWidget *parent = nullptr);
    ~NoteModifyDialog() override;

    // Loads the note and locks the form.
    Status openNote(const QString &noteNo);
    const QString &noteNo() const { return m_noteNo; }
    bool isEditing() const { return m_editing; }

    void beginModify();
    void save();
    void addLine();
    void editLine();
    void deleteLine();

    DataGrid *grid() const { return m_grid; }
    SqlRowModel *lines() const { return m_lines; }

Q_SIGNALS:
    void saved(const QString &noteNo);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void buildLayout();
    void setEditing(bool on);
    void fillHeader(const QVariantMap &row);
    void showOwed();
    void datePicked(const QDate &date);
    bool commitLine();
    // Shows the line's carton values as recomputed, without storing them yet.
    void recomputeLine(int row);
    // After a refused write: when another clerk wrote the note meanwhile, shows it as stored now.
    // Returns whether it did.
    bool reloadIfChanged();

    AppContext &m_ctx;
    NoteEditService m_service;
    QString m_noteNo;
    QVariantMap m_loaded;
    qint64 m_seen = 0; // the note's stamp as this form read or last wrote it
    std::optional<QDate> m_picked;
    bool m_editing = false;
    bool m_filling = false;

    QPushButton *m_editButton, *m_saveButton, *m_close;
    QWidget *m_headerPanel;
    QLineEdit *m_noteNumberEdit, *m_customerCodeEdit, *m_noteDateEdit, *m_dateTextEdit, *m_customerNameEdit,
        *m_addressEdit, *m_phoneEdit, *m_mobileEdit, *m_remarkEdit, *m_contactEdit, *m_orderNumberEdit,
        *m_receivedEdit, *m_owedEdit;
    QDateEdit *m_datePicker;
    QComboBox *m_vehicleBox, *m_invoicingBox, *m_shippingBox, *m_paymentBox, *m_salesmanBox;
    QHash<QString, QWidget *> m_columnBoxes; // editable header column → its box
    DataGrid *m_grid;
    SqlRowModel *m_lines;
    QMenu *m_menu;
};
