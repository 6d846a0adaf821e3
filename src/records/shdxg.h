#pragma once

#include "noteeditservice.h"
#include "status.h"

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
class TShdxgForm : public QDialog
{
    Q_OBJECT
public:
    explicit TShdxgForm(AppContext &ctx, QWidget *parent = nullptr);
    ~TShdxgForm() override;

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
    void warn(const QString &text);

    AppContext &m_ctx;
    NoteEditService m_service;
    QString m_noteNo;
    QVariantMap m_loaded;
    std::optional<QDate> m_picked;
    bool m_editing = false;
    bool m_filling = false;

    QPushButton *m_ebtn, *m_sbtn, *m_close;
    QWidget *m_titlepan;
    QLineEdit *m_shdno, *m_khno, *m_shrq, *m_kpdate, *m_custname, *m_shdz, *m_lxdh, *m_sjedit, *m_bz, *m_lxr,
        *m_ddno, *m_ysje, *m_qkje;
    QDateEdit *m_kp;
    QComboBox *m_shcp, *m_kpfs, *m_fhedit, *m_skfs, *m_ywy;
    QHash<QString, QWidget *> m_columnBoxes; // editable header column → its box
    DataGrid *m_grid;
    SqlRowModel *m_lines;
    QMenu *m_menu;
};
