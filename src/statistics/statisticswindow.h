#pragma once

#include "statistics/statisticsquery.h"

#include <QDialog>
#include <QHash>
#include <functional>

class AppContext;
class BackgroundQuery;
class DataGrid;
class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
struct RenderedDocument;
class SqlListModel;
class TotalsModel;

// The delivery statistics window: the nine reports over the stored notes, their month chart,
// the spreadsheet export and the customer statement print.
class StatisticsWindow : public QDialog
{
    Q_OBJECT
public:
    explicit StatisticsWindow(AppContext &ctx, QWidget *parent = nullptr);
    ~StatisticsWindow() override;

    void setKind(statistics::Kind kind);
    statistics::Kind kind() const { return m_kind; }
    // Runs the current report; false (after saying why) when a date box holds no date or the
    // query fails.
    bool runReport();
    // Runs the report again and writes it as a titled .xlsx file.
    Status exportTo(const QString &path);
    // Runs the statement and hands its pages to the preview (or to the hook, for tests).
    void printStatement();
    void setPreviewHook(std::function<void(const RenderedDocument &)> hook)
    {
        m_previewHook = std::move(hook);
    }
    // "批量对账单": the statement of the date boxes' range for the customers ticked among those with
    // notes in it, one PDF file per customer in a chosen folder or, `combined`, all in one chosen
    // file, with a progress window whose cancel stops after the customer being printed.
    void printStatements(bool combined);
    // Asks where the statements go: a folder, or a PDF file when `combined`; empty cancels.
    using TargetChooser = std::function<QString(QWidget *parent, bool combined)>;
    void setTargetChooser(TargetChooser chooser) { m_chooseTarget = std::move(chooser); }
    // Refills the drop-downs and resets the pickers, as on every opening.
    void prepareForShow();

    DataGrid *grid() const { return m_grid; }
    // A total's rows or the statement's sums are still being read (the window says 计算中…).
    bool sumsPending() const { return m_pending; }
    // The sums are shown, and a total's first screen (its rows may still be coming).
    bool screenShown() const;
    // Rows are still being read, or a title sort worked out.
    bool busy() const;
    // Waits, without taking the user's input, until the read ends or `ms` pass (-1: no limit);
    // true when the result is there.
    bool waitForResult(int ms = -1);
    QChart *chart() const { return m_chart; }
    // A statement column shown or hidden from the titles' menu; the choice lasts while the
    // window does.
    void showStatementColumn(const QString &field, bool shown);

private:
    void buildColumns();
    // The titles' menu of the statement: every column with a tick, to show or hide it.
    void showColumnMenu(const QPoint &globalPos);
    void updateChart();
    void clearChart();
    // Hands a read to the background reader; a newer one cancels it.
    void ensureReader();
    void startSums(const SqlText &query);
    void startTotals(const statistics::Filter &filter);
    void takePart(quint64 ticket, const QVariant &part);
    void takeAnswer(quint64 ticket, const QVariantList &answer);
    void showSums();
    void printChart();
    // A run that failed leaves no rows, sums or bars of the report before it.
    void clearResult();
    statistics::Filter currentFilter(bool *ok);

    AppContext &m_ctx;
    statistics::Kind m_kind = statistics::Kind::Statement;
    QLabel *m_kindLabel = nullptr;
    QLineEdit *m_fromEdit = nullptr;
    QLineEdit *m_toEdit = nullptr;
    QLineEdit *m_customerEdit = nullptr;
    QLineEdit *m_plateEdit = nullptr;
    QLineEdit *m_salespersonEdit = nullptr;
    QLineEdit *m_productEdit = nullptr;
    QLabel *m_dateHint = nullptr;
    QDateEdit *m_fromPicker = nullptr;
    QDateEdit *m_toPicker = nullptr;
    QComboBox *m_customerList = nullptr;
    QComboBox *m_plateList = nullptr;
    QComboBox *m_salespersonList = nullptr;
    QComboBox *m_productList = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_batchButton = nullptr;
    QTabWidget *m_pages = nullptr;
    DataGrid *m_grid = nullptr;
    QHash<QString, bool> m_statementChoice; // statement columns the clerk showed or hid
    SqlListModel *m_model = nullptr;        // the statement, fetched a screen at a time
    TotalsModel *m_totals = nullptr;        // a total: its first screen, then all its rows
    BackgroundQuery *m_reader = nullptr;    // a total's rows or the statement's sums
    quint64 m_ticket = 0;
    bool m_pending = false;
    bool m_readingTotals = false;
    bool m_firstScreenShown = false;
    QVariantMap m_sums; // the footer: a total's or the statement's sums
    QChart *m_chart = nullptr;
    QChartView *m_chartView = nullptr;
    QLabel *m_chartTitle = nullptr;
    QLabel *m_status[3] = {};
    std::function<void(const RenderedDocument &)> m_previewHook;
    TargetChooser m_chooseTarget;
};
