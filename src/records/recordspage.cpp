/*
 * Runs the records tab: a filter bar, a grid of delivery notes backed by a NoteListModel, and
 * below it a grid of the current note's lines. Buttons and a context menu change note states,
 * copy, modify, reprint and batch-print. Typing in the filters or the product search restarts a
 * single-shot timer. When it fires, the list query is built, and with a database file its first
 * keys are read on a background query before applyList hands the query to the model; footer sums,
 * title sorts and the position of a kept note have background queries of their own. Each model
 * reset ends in afterReset, which puts the cursor back on the kept note and reloads the lines
 * grid, while ChangeWatch notices for notes are folded in by followChanges.
 */
#include "records/recordspage.h"

#include "platform/core/messenger.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/grid/sumbyquery.h"
#include "platform/report/reportprinter.h"
#include "platform/ui/detachchildren.h"
#include "platform/ui/idlerefresh.h"
#include "records/auditlogwindow.h"
#include "records/batchprintservice.h"
#include "records/batchstatusdialog.h"
#include "records/noteeditservice.h"
#include "records/notelistmodel.h"
#include "records/notemodifydialog.h"
#include "records/recordsfilterbar.h"
#include "records/reprintservice.h"
#include "store/appcontext.h"
#include "store/backgroundquery.h"
#include "store/changewatch.h"
#include "store/sqlutil.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

// A null title gives an empty QString title, and the width defaults to 70.
GridColumn col(const char16_t *field, const char16_t *title = nullptr, int width = 70)
{
    return GridColumn(QString::fromUtf16(field), title ? QString::fromUtf16(title) : QString(), width);
}

// Shown in each sum cell of the notes footer while the background sums are still running.
const QString Computing = QStringLiteral("计算中…");

// Row tint by note status. A status not in the table gives a default-constructed, invalid QColor.
QColor statusColour(const QString &status)
{
    static const QHash<QString, QColor> colours{{QStringLiteral("未打印"), QColor(0xFD, 0xD0, 0xD9)},
                                                {QStringLiteral("已打印"), QColor(0xA6, 0xCA, 0xF0)},
                                                {QStringLiteral("已签回"), QColor(0xD2, 0x82, 0xD2)},
                                                {QStringLiteral("已过账"), QColor(0xC0, 0xDC, 0xC0)},
                                                {QStringLiteral("已作废"), QColor(0x80, 0x80, 0x80)},
                                                {QStringLiteral("外发单"), QColor(0x4B, 0x98, 0x98)},
                                                {QStringLiteral("已收款"), QColor(0xFB, 0xD9, 0x51)}};
    return colours.value(status);
}

// Columns of the lines grid. Its footer sums 数量 and 金额, the same two fields its footer source asks
// sumByQuery for, and the last seven columns are hidden.
QList<GridColumn> lineColumns()
{
    return {
        col(u"采购单号", nullptr, 60),
        col(u"单据编号", u"订单编号", 90),
        col(u"商品编号", u"货品编号"),
        col(u"产地", u"型号", 55),
        col(u"名称", u"品 名", 110),
        col(u"散数单位", u"件数", 45),
        col(u"类别", u"纸箱类别"),
        col(u"单位", nullptr, 40),
        col(u"规格型号", u"纸质", 60).footerText(QStringLiteral("合计：")),
        col(u"售价", u"纸板单价", 60),
        col(u"长", nullptr, 40),
        col(u"宽", nullptr, 40),
        col(u"高", nullptr, 40),
        col(u"参数1", nullptr, 42),
        col(u"参数2", nullptr, 42),
        col(u"数量", nullptr, 60).footerSum(),
        col(u"面积", nullptr, 55),
        col(u"平方价", u"单价", 55),
        col(u"金额", nullptr, 75).footerSum().decimals(2),
        col(u"备注", nullptr, 100),
        col(u"税额", u"欠单数量").hidden(),
        col(u"单位数量", u"版费").hidden(),
        col(u"散数单价").hidden(),
        col(u"折扣", u"折扣(%)").hidden(),
        col(u"税率", u"税率%").hidden(),
        col(u"含税单价").hidden(),
        col(u"散数", u"件数").hidden(),
    };
}

} // namespace

RecordsPage::RecordsPage(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("recordsPage"));
    // Without a ChangeWatch, notes changed elsewhere show up only on the page's own reloads.
    if (ctx.changes) {
        m_followChanges = new IdleRefresh(this, [this] { followChanges(); });
        connect(ctx.changes, &ChangeWatch::changed, this, [this](const QString &group) {
            // Only the Notes group asks for a reread; other groups are ignored.
            if (group == ChangeWatch::Notes)
                m_followChanges->request();
        });
    }
    // typed() restarts this timer on every keystroke, so the search runs TypingPauseMs after the
    // last one. isBusy counts it as pending work.
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(TypingPauseMs);
    connect(m_searchTimer, &QTimer::timeout, this, &RecordsPage::runPendingSearch);
    // Sums over a million notes take their time on a connection of their own; a database
    // without a file (none in use) sums on the window's connection.
    const QString file = ctx.db().databaseName();
    if (!file.isEmpty() && file != QStringLiteral(":memory:")) {
        // There is one background query per kind of work, so cancelling one, such as the sums on a
        // keystroke, leaves the others running.
        m_sums = new BackgroundQuery(ctx.db(), this);
        connect(m_sums, &BackgroundQuery::finished, this, [this](quint64, const QVariantList &row) {
            // Columns 1 to 3 of the sums row become the three footer values, keyed by the grid
            // fields they sum under.
            m_footerSums = QVariantMap{{QStringLiteral("总金额"), sql::num(row.value(1))},
                                       {QStringLiteral("已收金额"), sql::num(row.value(2))},
                                       {QStringLiteral("欠款金额"), sql::num(row.value(3))}};
            m_notesGrid->refreshFooter();
        });
        connect(m_sums, &BackgroundQuery::failed, this, [this](quint64, const QString &message) {
            // The error stays in place until the next startSums clears it. Until then the footer
            // source returns it as a failure.
            m_sumsError = message;
            m_notesGrid->refreshFooter();
        });
        m_lists = new BackgroundQuery(ctx.db(), this);
        connect(m_lists, &BackgroundQuery::finished, this, [this](quint64, const QVariantList &row) {
            const QString keys = row.value(0).toString();
            // The keys belong to the list that showListWhenRead parked in m_pendingList, so the
            // model gets both together.
            applyList(m_pendingList, &keys);
        });
        connect(m_lists, &BackgroundQuery::failed, this,
                [this](quint64, const QString &message) { m_ctx.messenger().warn(message); });
        m_sorts = new BackgroundQuery(ctx.db(), this);
        connect(m_sorts, &BackgroundQuery::finished, this, [this](quint64, const QVariantList &row) {
            // The column and order were stored by the sort reader when it started this query.
            if (Status s = m_notes->sortWithFirstKeys(m_sortColumn, m_sortOrder, row.value(0).toString()); !s)
                m_ctx.messenger().warn(s.error());
        });
        connect(m_sorts, &BackgroundQuery::failed, this,
                [this](quint64, const QString &message) { m_ctx.messenger().warn(message); });
        m_locate = new BackgroundQuery(ctx.db(), this);
        connect(m_locate, &BackgroundQuery::finished, this,
                [this](quint64, const QVariantList &row) { located(row.value(0).toInt()); });
    }
    buildLayout();
}

RecordsPage::~RecordsPage()
{
    ui::detachChildren(*this);
}

// hidden(!m_customerColumns) reads the flag as it is at build time. setCustomerColumnsVisible
// changes these two columns later.
QList<GridColumn> RecordsPage::noteColumns() const
{
    // Title sorting as the tab has always offered it: not on the amounts and a few others.
    const auto text = [](const char16_t *field, const char16_t *title = nullptr, int width = 80) {
        return col(field, title, width).readOnly();
    };
    return {
        col(u"选择", nullptr, 36).checkBox().sortable(false),
        text(u"日期", nullptr, 112),
        text(u"送货单号", nullptr, 100),
        text(u"客户名称", nullptr, 140),
        text(u"状态", nullptr, 60).footerText(QStringLiteral("合计：")),
        text(u"总金额").footerSum().decimals(2).sortable(false),
        text(u"已收金额").footerSum().decimals(2).sortable(false),
        text(u"欠款金额").footerSum().decimals(2).sortable(false),
        text(u"签回人员"),
        text(u"签回时间", nullptr, 130),
        text(u"送货车牌"),
        text(u"送货地址", nullptr, 140).hidden(!m_customerColumns),
        text(u"收款方式").sortable(false),
        text(u"发货方式").sortable(false),
        text(u"联系电话", nullptr, 100).hidden(!m_customerColumns),
        text(u"开票方式"),
        text(u"业务员"),
        text(u"录入人员", u"开单人员"),
        text(u"录入时间", u"开单时间", 130),
        text(u"客户编号").sortable(false),
        text(u"订单号码").sortable(false),
        text(u"备注", nullptr, 120),
        text(u"打印次数", nullptr, 60).sortable(false),
        text(u"打印时间", u"最后打印时间", 130).sortable(false),
    };
}

void RecordsPage::buildLayout()
{
    const QSqlDatabase db = m_ctx.db();
    m_bar = new RecordsFilterBar(this);

    auto *panel1 = new QWidget(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    const auto button = [panel1](const char *name, const QString &text) {
        auto *b = new QPushButton(text, panel1);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    // The button's text is its state: 全选 marks all, and 反选 unmarks all (see toggleMarkAll).
    m_markAllButton = button("xzjl", QStringLiteral("全选"));
    m_statusBox = new QComboBox(panel1);
    m_statusBox->setObjectName(QStringLiteral("szzt"));
    m_statusBox->addItems({QString(), QStringLiteral("未打印"), QStringLiteral("已打印"),
                           QStringLiteral("已签回"), QStringLiteral("已收款"), QStringLiteral("已过账"),
                           QStringLiteral("已作废"), QStringLiteral("外发单"), QStringLiteral("删除")});
    QPushButton *batch = button("BitBtn6", QStringLiteral("批量处理"));
    QPushButton *copy = button("BitBtn12", QStringLiteral("复制送货单&F"));
    QPushButton *modify = button("BitBtn13", QStringLiteral("修改送货单&I"));
    QPushButton *reprint = button("BitBtn7", QStringLiteral("送货单记录打印&D"));
    QPushButton *batchPrint = button("plprint", QStringLiteral("批量打印"));
    auto *row = new QHBoxLayout(panel1);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(m_markAllButton);
    row->addWidget(new QLabel(QStringLiteral("所选送货单状态标为"), panel1));
    row->addWidget(m_statusBox);
    row->addWidget(batch);
    row->addSpacing(20);
    row->addWidget(copy);
    row->addWidget(modify);
    row->addWidget(reprint);
    row->addWidget(batchPrint);
    row->addSpacing(20);
    row->addWidget(new QLabel(QStringLiteral("扫码签回"), panel1));
    m_scanEdit = new QLineEdit(panel1);
    m_scanEdit->setObjectName(QStringLiteral("smqh"));
    m_scanEdit->setPlaceholderText(QStringLiteral("扫描送货单条码"));
    // About twenty digit widths: enough for a scanned note number without crowding the message
    // label.
    m_scanEdit->setMaximumWidth(m_scanEdit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 20);
    row->addWidget(m_scanEdit);
    // The outcome of a scan shows here, not in a message box: a pile of notes is scanned one after
    // another without a hand on the mouse. It takes the rest of the row and never widens the
    // window, however long the message.
    m_scanMessage = new QLabel(panel1);
    m_scanMessage->setObjectName(QStringLiteral("smqhmsg"));
    m_scanMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_scanMessage, 1);

    m_notes = new NoteListModel(db, this);
    // Ticking a 选择 checkbox writes the mark at once through NoteStatusService.
    m_notes->setMarkWriter(
        [this](const QString &no, bool mark) { return NoteStatusService(m_ctx).setMark(no, mark); });
    // The sort reader is installed only when background queries exist. An empty key text cancels
    // any pending sort; otherwise the column and order are saved for the m_sorts finished handler.
    if (m_sorts)
        m_notes->setSortReader(
            [this](int column, Qt::SortOrder order, const QString &firstKeys, const QVariantMap &binds) {
                if (firstKeys.isEmpty()) {
                    m_sorts->cancel();
                    return;
                }
                m_sortColumn = column;
                m_sortOrder = order;
                m_sorts->run(firstKeys, binds);
            });
    {
        QVariantMap binds;
        // The 选择 value comes from an SQL expression that NoteStatusService builds, together with
        // its bind values.
        const QString marked = NoteStatusService::markColumn(m_ctx, &binds);
        m_notes->setColumnExpression(QStringLiteral("选择"), marked, binds);
    }
    m_notesGrid = new DataGrid(this);
    m_notesGrid->setObjectName(QStringLiteral("shdgrid"));
    m_notesGrid->setMessenger(m_ctx.messenger());
    m_notesGrid->setToolTip(QStringLiteral("按 每栏标题 可以排序"));
    m_notesGrid->verticalHeader()->setDefaultSectionSize(20);
    m_notesGrid->setModel(m_notes);
    m_notesGrid->setColumns(noteColumns());
    m_notesGrid->setRowTint(
        [this](int r) { return statusColour(m_notes->value(r, QStringLiteral("状态")).toString()); });
    // With no sums query the footer is empty. A stored error is returned as a failure, finished
    // sums are shown, and otherwise each sum cell reads 计算中….
    m_notesGrid->setFooterSource([this]() -> Result<QVariantMap> {
        if (m_list.footer.text.isEmpty())
            return QVariantMap();
        if (!m_sumsError.isEmpty())
            return Status::failure(m_sumsError);
        if (m_footerSums)
            return *m_footerSums;
        return QVariantMap{{QStringLiteral("总金额"), Computing},
                           {QStringLiteral("已收金额"), Computing},
                           {QStringLiteral("欠款金额"), Computing}};
    });

    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("editztMENU"));
    const QList<QPair<QString, NoteStatusService::Command>> items{
        {QStringLiteral("未打印 &W"), NoteStatusService::Command::Unprinted},
        {QStringLiteral("已打印 &Y"), NoteStatusService::Command::Printed},
        {QStringLiteral("已签回 &Q"), NoteStatusService::Command::SignedBack},
        {QStringLiteral("已收款 &S"), NoteStatusService::Command::Paid},
        {QStringLiteral("已过账 &G"), NoteStatusService::Command::Posted},
        {QStringLiteral("已作废 &F"), NoteStatusService::Command::Void},
        {QStringLiteral("外发单 &E"), NoteStatusService::Command::Outsourced},
        {QStringLiteral("删除   &D"), NoteStatusService::Command::Delete}};
    // Structured bindings cannot be captured directly by a C++17 lambda, hence the init-capture
    // command = command.
    for (const auto &[text, command] : items)
        m_menu->addAction(text, this, [this, command = command] { runStatusCommand(command); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("操作历史"), this, &RecordsPage::showNoteHistory)
        ->setObjectName(QStringLiteral("historyAction"));
    m_notesGrid->setContextMenu(m_menu);

    auto *panel11 = new QWidget(this);
    panel11->setObjectName(QStringLiteral("Panel11"));
    m_productSearchEdit = new QLineEdit(panel11);
    m_productSearchEdit->setObjectName(QStringLiteral("sploc"));
    auto *searchRow = new QHBoxLayout(panel11);
    searchRow->setContentsMargins(4, 2, 4, 2);
    searchRow->addWidget(new QLabel(QStringLiteral("商品编号、品名、规格型号 智能查找："), panel11));
    searchRow->addWidget(m_productSearchEdit, 1);

    m_lines = new SqlListModel(db, this);
    m_linesGrid = new DataGrid(this);
    m_linesGrid->setObjectName(QStringLiteral("cpgrid"));
    m_linesGrid->setReadOnlyGrid(true);
    QPalette moneyGreen = m_linesGrid->palette();
    moneyGreen.setColor(QPalette::AlternateBase, QColor(0xC0, 0xDC, 0xC0));
    m_linesGrid->setPalette(moneyGreen);
    m_linesGrid->setModel(m_lines);
    m_linesGrid->setColumns(lineColumns());
    // The lines footer is summed at once on the window's connection, over the same query and binds
    // the lines model runs. An empty query gives an empty footer.
    m_linesGrid->setFooterSource([this]() -> Result<QVariantMap> {
        if (m_lines->selectText().isEmpty())
            return QVariantMap();
        return sumByQuery(m_ctx.db(), m_lines->selectText(), m_lines->bindings(),
                          {QStringLiteral("数量"), QStringLiteral("金额")});
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_bar);
    layout->addWidget(panel1);
    // The notes grid and the lines grid share the spare height 3 to 2.
    layout->addWidget(m_notesGrid, 3);
    layout->addWidget(panel11);
    layout->addWidget(m_linesGrid, 2);

    // The filters and the product search share one timer, and the source typed in last decides
    // which search runs.
    connect(m_bar, &RecordsFilterBar::changed, this, [this] { typed(false); });
    connect(m_bar, &RecordsFilterBar::dateBoxLeft, this, &RecordsPage::dateBoxLeft);
    connect(m_bar, &RecordsFilterBar::lookupFailed, this,
            [this](const QString &message) { m_ctx.messenger().warn(message); });
    connect(m_productSearchEdit, &QLineEdit::textChanged, this, [this] { typed(true); });
    connect(m_notes, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // Reading the same list again (a refresh, a title sort) stays on the current note.
        if (m_resetDepth++ == 0 && !m_newList)
            m_resetKeep = m_notes->keyAt(m_notesGrid->currentRow());
    });
    connect(m_notes, &QAbstractItemModel::modelReset, this, &RecordsPage::afterReset);
    connect(m_notes, &NoteListModel::writeFailed, this,
            [this](const QString &text) { m_ctx.messenger().warn(text); });
    // Every move of the current row reloads the lines grid for the new note.
    connect(m_notesGrid, &DataGrid::currentRowChanged, this, &RecordsPage::showLines);
    // A double-click on the checkbox column only ticks it; any other cell opens the note for
    // modification.
    connect(m_notesGrid, &DataGrid::cellDoubleClicked, this, [this](int, const QString &field) {
        if (field != QStringLiteral("选择"))
            modifyCurrent();
    });
    connect(m_markAllButton, &QPushButton::clicked, this, &RecordsPage::toggleMarkAll);
    connect(batch, &QPushButton::clicked, this, &RecordsPage::showBatchForm);
    connect(copy, &QPushButton::clicked, this, &RecordsPage::copyCurrent);
    connect(modify, &QPushButton::clicked, this, &RecordsPage::modifyCurrent);
    connect(reprint, &QPushButton::clicked, this, &RecordsPage::reprintCurrent);
    connect(batchPrint, &QPushButton::clicked, this, &RecordsPage::batchPrint);
    connect(m_scanEdit, &QLineEdit::returnPressed, this, &RecordsPage::signBackScanned);
}

void RecordsPage::showStartup()
{
    // The lookups are reset before the startup list, which is read at once through showList.
    m_bar->resetLookups(m_ctx.db());
    showList(RecordsQuery::forDatabase(m_ctx.db()).startup());
}

void RecordsPage::showCustomerNotes(const QString &name)
{
    // Read on the window's connection through showList, unlike the quick-search variant below.
    showList(RecordsQuery::forDatabase(m_ctx.db()).customerNotes(name));
}

void RecordsPage::showCustomerSearchNotes(const QString &name)
{
    // The quick search found this customer by its exact name: its notes come through the index on
    // the name, read off the window's thread.
    showListWhenRead(RecordsQuery::forDatabase(m_ctx.db()).customerNotes(name));
}

void RecordsPage::setPickerDates(const QDate &from, const QDate &to)
{
    m_bar->setPickerDates(from, to);
}

void RecordsPage::setCustomerColumnsVisible(bool visible)
{
    m_customerColumns = visible;
    // Only these two columns change: titles the caption settings gave stay as they are.
    QList<GridColumn> columns = m_notesGrid->columns();
    for (GridColumn &c : columns)
        if (c.field() == QStringLiteral("送货地址") || c.field() == QStringLiteral("联系电话"))
            c.hidden(!visible);
    m_notesGrid->setColumns(columns);
}

void RecordsPage::typed(bool productSearch)
{
    // Every keystroke puts the search off until the typing pauses, and stops the sums of a list
    // that is about to be replaced.
    m_productSearchPending = productSearch;
    if (m_sums)
        m_sums->cancel();
    if (m_locate)
        m_locate->cancel();
    if (m_lists)
        m_lists->cancel();
    if (m_sorts)
        m_sorts->cancel();
    m_searchTimer->start();
}

void RecordsPage::runPendingSearch()
{
    // A product search always takes the background path when there is one. Filter text first goes
    // through runFilter, which may reject a date.
    if (m_productSearchPending)
        showListWhenRead(RecordsQuery::forDatabase(m_ctx.db()).productSearch(m_productSearchEdit->text()));
    else
        runFilter();
}

bool RecordsPage::isBusy() const
{
    // True while a typed search is still waiting, or while any of the background queries is
    // running.
    return m_searchTimer->isActive() || (m_sums && m_sums->busy()) || (m_locate && m_locate->busy()) ||
           (m_lists && m_lists->busy()) || (m_sorts && m_sorts->busy());
}

// Old sums and any error are dropped first, so the footer shows 计算中… or nothing until new sums
// arrive. Without a background query the sums are computed synchronously here, and a failure is
// kept for the footer source.
void RecordsPage::startSums()
{
    m_footerSums.reset();
    m_sumsError.clear();
    if (m_list.footer.text.isEmpty()) {
        if (m_sums)
            m_sums->cancel();
        return;
    }
    if (m_sums) {
        m_sums->run(m_list.footer.text, m_list.footer.binds);
        return;
    }
    auto sums = RecordsQuery::sums(m_ctx.db(), m_list);
    if (!sums) {
        m_sumsError = sums.error();
        return;
    }
    m_footerSums = QVariantMap{{QStringLiteral("总金额"), sums.value().total},
                               {QStringLiteral("已收金额"), sums.value().received},
                               {QStringLiteral("欠款金额"), sums.value().owed}};
}

void RecordsPage::runFilter()
{
    auto list = RecordsQuery::forDatabase(m_ctx.db()).filtered(m_bar->filter());
    if (!list) {
        // Mostly a date still being typed: the list stays as it is and the message waits until
        // the box is left.
        m_dateError = list.error();
        return;
    }
    // Clearing the shown error lets the same bad date be reported again if it comes back after a
    // valid filter.
    m_dateError.clear();
    m_dateErrorShown.clear();
    showListWhenRead(list.value());
}

void RecordsPage::dateBoxLeft()
{
    // Each distinct date error is warned about once: leaving the box twice with the same bad date
    // gives one message.
    if (m_dateError.isEmpty() || m_dateError == m_dateErrorShown)
        return;
    m_dateErrorShown = m_dateError;
    m_ctx.messenger().warn(m_dateError);
}

void RecordsPage::showList(const RecordsList &list)
{
    // Stopping the timer and the list read keeps a pending typed search or a late first-keys
    // result from replacing this list.
    m_searchTimer->stop();
    if (m_lists)
        m_lists->cancel();
    applyList(list, nullptr);
}

void RecordsPage::showListWhenRead(const RecordsList &list)
{
    if (!m_lists) {
        showList(list);
        return;
    }
    m_searchTimer->stop();
    // Only the first keys are read in the background. The m_lists finished handler applies this
    // parked list with them.
    m_pendingList = list;
    m_lists->run(KeyedListModel::firstKeysText(list.select, SqlDialect::of(m_ctx.db())), list.select.binds);
}

void RecordsPage::applyList(const RecordsList &list, const QString *firstKeys)
{
    // A sort started for the old list would apply to the wrong rows, so it is cancelled.
    if (m_sorts)
        m_sorts->cancel();
    m_list = list;
    startSums();
    m_notesGrid->clearSort();
    // While this is true, the reset does not keep the current note, and afterReset scrolls the
    // grid back to its first column.
    m_newList = true;
    const Status s =
        firstKeys ? m_notes->setQueryWithFirstKeys(list.select, *firstKeys) : m_notes->setQuery(list.select);
    if (!s)
        m_ctx.messenger().warn(s.error());
    m_newList = false;
}

void RecordsPage::refresh()
{
    // The same query is read again, and the reset keeps the cursor on the current note.
    startSums();
    if (Status s = m_notes->reload(); !s)
        m_ctx.messenger().warn(s.error());
}

void RecordsPage::followChanges()
{
    // Everything that reload changes is saved first: the selected keys, the scroll position and
    // the current column.
    if (m_lists && m_lists->busy())
        return; // a new list is on its way and shows the rows as they are
    QList<qint64> selected;
    if (QItemSelectionModel *selection = m_notesGrid->selectionModel())
        for (const QModelIndex &index : selection->selectedRows())
            selected << m_notes->keyAt(index.row());
    const int scrolled = m_notesGrid->verticalScrollBar()->value();
    const int currentColumn = m_notesGrid->currentIndex().column();
    startSums();
    // A failure here is the connection's: the status bar tells it, and the next change reads again.
    if (!m_notes->reload())
        return;
    if (currentColumn >= 0 && m_notesGrid->currentIndex().isValid())
        m_notesGrid->setCurrentIndex(m_notes->index(m_notesGrid->currentIndex().row(), currentColumn));
    // A single selected row is just the current row, which afterReset already restores. Only a
    // multi-row selection is rebuilt here, skipping keys the reloaded list no longer holds.
    if (QItemSelectionModel *selection = m_notesGrid->selectionModel(); selection && selected.size() > 1) {
        QItemSelection rows;
        for (qint64 key : std::as_const(selected))
            if (const int row = m_notes->rowOfReadKey(key); row >= 0)
                rows.select(m_notes->index(row, 0), m_notes->index(row, m_notes->columnCount() - 1));
        selection->select(rows, QItemSelectionModel::Select);
    }
    m_notesGrid->verticalScrollBar()->setValue(scrolled);
}

void RecordsPage::afterReset()
{
    // A title sort reloads the list once more from inside this reset: the note to stay on is
    // kept until the outermost reset is done.
    const qint64 keep = m_keepKey >= 0 ? m_keepKey : m_resetKeep;
    // The default is the first row, or no row when the list is empty.
    int row = m_notes->rowCount() > 0 ? 0 : -1;
    if (m_locate)
        m_locate->cancel();
    m_locateKey = -1;
    if (keep >= 0) {
        int found = m_notes->rowOfReadKey(keep);
        if (found < 0) {
            // Far down a sorted list: its place is counted (in the background when it can be)
            // instead of reading every key before it.
            const KeyedListModel::Statement position = m_notes->positionQuery(keep);
            // An empty position query means the model can find the key itself, so rowOfKey
            // searches synchronously.
            if (position.text.isEmpty()) {
                found = m_notes->rowOfKey(keep);
            } else if (m_locate) {
                m_locateKey = keep;
                // The row the cursor is put on now is remembered, so located can tell whether the
                // clerk moved away before the count came back.
                m_locateFromRow = row;
                m_locate->run(position.text, position.binds);
            } else if (auto count = sql::scalar(m_ctx.db(), position.text, position.binds);
                       count && m_notes->placeKey(keep, count.value().toInt())) {
                found = count.value().toInt();
            }
        }
        if (found >= 0)
            row = found;
    }
    if (row >= 0) {
        // The cursor lands on the 送货单号 column of the chosen row.
        m_notesGrid->setCurrentCell(row, QStringLiteral("送货单号"));
        m_notesGrid->scrollTo(m_notesGrid->currentIndex());
    }
    // A new list opens at its first column (选择, 日期): scrolling to the current cell of a grid
    // not yet laid out (at start) would otherwise leave it scrolled to the right.
    if (m_newList)
        m_notesGrid->horizontalScrollBar()->setValue(0);
    showLines();
    m_notesGrid->refreshFooter();
    // Only the outermost reset clears the saved key and resets the depth to zero.
    if (--m_resetDepth <= 0) {
        m_resetDepth = 0;
        m_resetKeep = -1;
    }
}

void RecordsPage::located(int row)
{
    const qint64 key = m_locateKey;
    m_locateKey = -1;
    // The clerk moved on while it was counted: the cursor stays where it was put.
    if (key < 0 || m_notesGrid->currentRow() != m_locateFromRow || !m_notes->placeKey(key, row))
        return;
    m_notesGrid->setCurrentCell(row, QStringLiteral("送货单号"));
    m_notesGrid->scrollTo(m_notesGrid->currentIndex());
    showLines();
}

QString RecordsPage::currentNoteNo() const
{
    return m_notes->noteNo(m_notesGrid->currentRow());
}

void RecordsPage::showLines()
{
    // The lines query is built from the current note number, which is empty when there is no
    // current row.
    const BoundSql lines = RecordsQuery::lines(currentNoteNo());
    if (Status s = m_lines->setQuery(lines.text, lines.binds); !s)
        m_ctx.messenger().warn(s.error());
}

void RecordsPage::signBackScanned()
{
    const QString scanned = m_scanEdit->text();
    // The field is cleared and refocused before the scan is handled, so the next scan can follow
    // at once. Blank scans are ignored.
    m_scanEdit->clear();
    m_scanEdit->setFocus();
    if (scanned.trimmed().isEmpty())
        return;
    const Result<QString> r = NoteStatusService(m_ctx).signBackScanned(scanned);
    if (!r) {
        // A failed scan shows in red and beeps, because the clerk may not be looking at the
        // screen.
        m_scanMessage->setStyleSheet(QStringLiteral("color: #C00000;"));
        m_scanMessage->setText(r.error());
        QApplication::beep();
        return;
    }
    m_scanMessage->setStyleSheet(QString());
    m_scanMessage->setText(r.value());
    // A successful sign-back changes amounts and status, so the sums restart and the scanned
    // note's row is reread.
    startSums();
    if (m_notes->refreshNote(scanned.trimmed()))
        m_notesGrid->refreshFooter();
}

void RecordsPage::runStatusCommand(NoteStatusService::Command command)
{
    const QString no = currentNoteNo();
    if (no.isEmpty())
        return;
    NoteStatusService service(m_ctx);
    // An empty question means the command needs no confirmation. A failure to build the question
    // stops the command.
    auto question = service.confirmationFor(no, command);
    if (!question) {
        m_ctx.messenger().warn(question.error());
        return;
    }
    if (!question.value().isEmpty() && !m_ctx.messenger().ask(question.value()))
        return;
    if (Status s = service.apply(no, command); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    startSums();
    if (!m_notes->refreshNote(no)) {
        // Deleted: the list is read again from the note that took its place.
        const int row = m_notesGrid->currentRow();
        // The key kept is that of the row after the deleted note, or of the one before it at the
        // end of the list. For example, deleting row 4 of 10 keeps row 5's key, and deleting row 9
        // of 10 keeps row 8's key.
        m_keepKey = m_notes->keyAt(row + 1 < m_notes->rowCount() ? row + 1 : row - 1);
        if (Status s = m_notes->reload(); !s)
            m_ctx.messenger().warn(s.error());
        // Cleared after the reload, so later resets go back to keeping the current note.
        m_keepKey = -1;
        return;
    }
    m_notesGrid->refreshFooter();
    showLines();
}

void RecordsPage::toggleMarkAll()
{
    NoteStatusService service(m_ctx);
    const bool marking = m_markAllButton->text() == QStringLiteral("全选");
    m_markAllButton->setText(marking ? QStringLiteral("反选") : QStringLiteral("全选"));
    // Marking uses the whole filter, while unmarking passes only the smart search text. Either way
    // the list is then reread to show the marks.
    const Status s = marking ? service.markAll(m_bar->filter()) : service.unmarkAll(m_bar->filter().smart);
    if (!s)
        m_ctx.messenger().warn(s.error());
    refresh();
}

BatchStatusDialog *RecordsPage::batchForm()
{
    // The form is created on first use and reused afterwards. A refresh follows each close.
    if (!m_batch) {
        m_batch = new BatchStatusDialog(m_ctx, this);
        // The batch form changes states and clears every mark: the list shows that afterwards.
        connect(m_batch, &QDialog::finished, this, &RecordsPage::refresh);
    }
    return m_batch;
}

NoteModifyDialog *RecordsPage::modifyForm()
{
    if (!m_modify) {
        // Created once. Each save rereads the list so the edited note shows its new values.
        m_modify = new NoteModifyDialog(m_ctx, this);
        connect(m_modify, &NoteModifyDialog::saved, this, &RecordsPage::refresh);
    }
    return m_modify;
}

void RecordsPage::showBatchForm()
{
    BatchStatusDialog *form = batchForm();
    form->open();
}

void RecordsPage::modifyCurrent()
{
    const QString no = currentNoteNo();
    if (no.isEmpty())
        return;
    NoteModifyDialog *form = modifyForm();
    if (Status s = form->openNote(no); !s) {
        m_ctx.messenger().warn(s.error());
        return;
    }
    form->open();
}

void RecordsPage::copyCurrent()
{
    const QString no = currentNoteNo();
    if (no.isEmpty())
        return;
    if (!m_ctx.messenger().ask(NoteEditService::confirmationForCopy()))
        return;
    // Without a next-number source the copy gets an empty number, and noteCopied carries that
    // empty number.
    const QString number = m_nextNumber ? m_nextNumber().trimmed() : QString();
    auto copied = NoteEditService(m_ctx).copy(no, number);
    if (!copied) {
        m_ctx.messenger().warn(copied.error());
        return;
    }
    Q_EMIT noteCopied(number);
    refresh();
    m_ctx.messenger().inform(copied.value());
}

void RecordsPage::reprintCurrent()
{
    const QString no = currentNoteNo();
    if (no.isEmpty()) {
        m_ctx.messenger().warn(QStringLiteral("请先选择送货单。"));
        return;
    }
    auto moved = ReprintService(m_ctx).prepare(no);
    if (!moved) {
        m_ctx.messenger().warn(moved.error());
        return;
    }
    // A true value means prepare changed the stored note. Its row and the sums are refreshed
    // before printing is requested.
    if (moved.value()) {
        m_notes->refreshNote(no);
        startSums();
        m_notesGrid->refreshFooter();
    }
    Q_EMIT printStoredRequested(no);
}

void RecordsPage::batchPrint()
{
    BatchPrintService service(m_ctx);
    // Ticked notes come first. Only when none are ticked are all notes of the current list
    // offered, after a confirmation. A read error from either step is reported after this block.
    Result<QStringList> numbers = service.tickedNotes();
    if (numbers && numbers.value().isEmpty()) {
        numbers = service.notesOf(m_list.rows);
        if (numbers && numbers.value().isEmpty()) {
            m_ctx.messenger().warn(QStringLiteral("没有可以打印的送货单。"));
            return;
        }
        if (numbers &&
            !m_ctx.messenger().ask(QStringLiteral("提示信息"),
                                   QStringLiteral("没有勾选送货单。要打印当前查询出的全部 %1 张送货单吗？")
                                       .arg(numbers.value().size())))
            return;
    }
    if (!numbers) {
        m_ctx.messenger().warn(numbers.error());
        return;
    }

    std::unique_ptr<QPrinter> printer;
    // The job starts as a null pointer with no error. It stays null when the print dialog is
    // cancelled, and the print then stops quietly.
    Result<std::unique_ptr<ReportPrintJob>> job = std::unique_ptr<ReportPrintJob>();
    if (m_batchOutput) {
        // When set, m_batchOutput supplies the print job instead of a print dialog.
        job = m_batchOutput();
    } else {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), this);
        dialog.setWindowTitle(QStringLiteral("批量打印 %1 张送货单").arg(numbers.value().size()));
        if (dialog.exec() == QDialog::Accepted)
            job = ReportPrintJob::toPrinter(*printer);
    }
    if (!job) {
        m_ctx.messenger().warn(job.error());
        return;
    }
    if (!job.value())
        return;

    const int total = numbers.value().size();
    QProgressDialog progress(QStringLiteral("正在打印送货单……"), QStringLiteral("取消"), 0, total, this);
    progress.setObjectName(QStringLiteral("plprintProgress"));
    progress.setWindowTitle(QStringLiteral("批量打印"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // Returning false stops the batch once Cancel is pressed, and processEvents keeps the dialog
    // responsive. The label counts from one: done = 0 of 12 reads (1/12).
    const auto advance = [&](int done, int, const QString &number) {
        progress.setValue(done);
        progress.setLabelText(
            QStringLiteral("正在打印送货单 %1（%2/%3）").arg(number).arg(done + 1).arg(total));
        QApplication::processEvents();
        return !progress.wasCanceled();
    };
    const Result<BatchPrintService::Summary> summary =
        service.print(numbers.value(), QString(), *job.value(), advance);
    // The job is finished whether the print succeeded, failed or was cancelled. A failure to
    // finish is added to the message.
    const Status finished = job.value()->finish();
    progress.reset();
    // The list is reread whatever the outcome, before any message is shown.
    refresh();
    if (!summary) {
        m_ctx.messenger().warn(summary.error());
        return;
    }
    QString text = summary.value().message();
    if (!finished)
        text += QLatin1Char('\n') + finished.error();
    // A cancelled batch, an error on a note or a failed finish is shown as a warning; otherwise
    // the summary is shown as information.
    if (summary.value().cancelled || !summary.value().error.isEmpty() || !finished)
        m_ctx.messenger().warn(text);
    else
        m_ctx.messenger().inform(text);
}

void RecordsPage::showNoteHistory()
{
    const QString noteNo = currentNoteNo();
    if (noteNo.isEmpty())
        return;
    // The history window is created once and reused, then shown and raised for each note.
    if (!m_history)
        m_history = new AuditLogWindow(m_ctx, this);
    m_history->showHistory(noteNo);
    m_history->show();
    m_history->raise();
}
