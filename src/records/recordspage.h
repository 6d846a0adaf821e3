#pragma once

#include "platform/core/status.h"
#include "platform/grid/gridcolumn.h"
#include "records/notestatusservice.h"
#include "records/recordsquery.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class AuditLogWindow;
class BackgroundQuery;
class DataGrid;
class IdleRefresh;
class NoteListModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class RecordsFilterBar;
class ReportPrintJob;
class SqlListModel;
class NoteModifyDialog;
class BatchStatusDialog;

// The tab "送货单记录": stored notes found by the filter bar `GroupBox1`, the product search
// `sploc` or the customer tree; the notes in `shdgrid` (tinted by status, ticks stored at once,
// footer sums over every matching note) and the current note's lines in `cpgrid`; the status
// menu `editztMENU`, mark all, the batch form, copy, modify and reprint.
class RecordsPage : public QWidget
{
    Q_OBJECT
public:
    explicit RecordsPage(AppContext &ctx, QWidget *parent = nullptr);
    ~RecordsPage() override;

    // The newest 200 notes, with the drop-downs read afresh.
    void showStartup();
    // The notes of a customer clicked in the tree / found by the quick search.
    void showCustomerNotes(const QString &name);
    void showCustomerSearchNotes(const QString &name);
    // Where the pickers of 日期从 and 日期到 open; the boxes themselves stay empty.
    void setPickerDates(const QDate &from, const QDate &to);
    // 送货地址 and 联系电话 (the company setting that also shows the customer panel).
    void setCustomerColumnsVisible(bool visible);
    // Runs the current list again and stays on the current note.
    void refresh();
    // Another clerk changed notes: the list is read again once the clerk here pauses, on the same
    // note, scrolled where it was, with the same rows selected.
    void followChanges();
    // Where "复制送货单&F" takes the number of the copy from: the entry tab's next number.
    void setNextNumberSource(std::function<QString()> source) { m_nextNumber = std::move(source); }

    QString currentNoteNo() const;
    // A search waits for the typing to pause, or the footer sums are still being computed.
    bool isBusy() const;
    // How long typing must pause before the search runs.
    static constexpr int TypingPauseMs = 150;
    DataGrid *notesGrid() const { return m_notesGrid; }
    DataGrid *linesGrid() const { return m_linesGrid; }
    RecordsFilterBar *filterBar() const { return m_bar; }

    // The buttons and menu items.
    void runStatusCommand(NoteStatusService::Command command);
    void toggleMarkAll();
    void showBatchForm();
    void copyCurrent();
    void modifyCurrent();
    void reprintCurrent();
    // "批量打印": the ticked notes, or after a question every note of the current list.
    void batchPrint();
    // "扫码签回": the number a scanner typed into `smqh` and ended with Enter.
    void signBackScanned();

    // Where a batch print goes; a null job means the clerk closed the dialog. The print dialog
    // (which offers a PDF file too) unless replaced.
    using BatchOutput = std::function<Result<std::unique_ptr<ReportPrintJob>>()>;
    void setBatchOutput(BatchOutput output) { m_batchOutput = std::move(output); }

    BatchStatusDialog *batchForm();
    NoteModifyDialog *modifyForm();

Q_SIGNALS:
    // The reprint button prepared the note (stock and status): the format dialog is to open.
    void printStoredRequested(const QString &number);
    // A copy was stored under `number`; the entry tab shows the next number.
    void noteCopied(const QString &number);

private:
    // "操作历史" of the context menu: the current note's rows of the operation log.
    void showNoteHistory();
    void buildLayout();
    QList<GridColumn> noteColumns() const;
    void typed(bool productSearch);
    void runPendingSearch();
    void runFilter();
    void startSums();
    void dateBoxLeft();
    void showList(const RecordsList &list);
    // A search's list: its first screen is read on a connection of its own, and shown when it
    // comes, so a slow search never holds the window; the next keystroke stops it.
    void showListWhenRead(const RecordsList &list);
    void applyList(const RecordsList &list, const QString *firstKeys);
    void afterReset();
    void located(int row);
    void showLines();

    AppContext &m_ctx;
    RecordsList m_list;
    // Footer sums of m_list, computed in the background once per change of the list or of its
    // notes; until they come the footer says they are being computed.
    std::optional<QVariantMap> m_footerSums;
    QString m_sumsError;
    BackgroundQuery *m_sums = nullptr;
    // Counts where the current note stands after a title sort, while the first screen shows.
    BackgroundQuery *m_locate = nullptr;
    BackgroundQuery *m_lists = nullptr;
    RecordsList m_pendingList;
    // A title sort's first screen, read like a search's; the list stays until it comes.
    BackgroundQuery *m_sorts = nullptr;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    qint64 m_locateKey = -1;
    int m_locateFromRow = -1;
    QTimer *m_searchTimer;
    bool m_productSearchPending = false;
    qint64 m_keepKey = -1;   // the note to show after the next reload
    qint64 m_resetKeep = -1; // the note that was current when the list began to reload
    int m_resetDepth = 0;
    bool m_newList = false;
    QString m_dateError;
    QString m_dateErrorShown;
    bool m_customerColumns = true;
    std::function<QString()> m_nextNumber;
    BatchOutput m_batchOutput;
    IdleRefresh *m_followChanges = nullptr;

    RecordsFilterBar *m_bar;
    QPushButton *m_markAllButton;
    QComboBox *m_statusBox;
    DataGrid *m_notesGrid;
    NoteListModel *m_notes;
    QLineEdit *m_productSearchEdit;
    QLineEdit *m_scanEdit;
    QLabel *m_scanMessage;
    DataGrid *m_linesGrid;
    SqlListModel *m_lines;
    QMenu *m_menu;
    QPointer<BatchStatusDialog> m_batch;
    QPointer<NoteModifyDialog> m_modify;
    QPointer<AuditLogWindow> m_history;
};
