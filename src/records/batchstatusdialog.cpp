/*
 * The dialog lists delivery notes for the filter bar's current search and lets the user mark them,
 * one tick at a time through the list model's mark writer or the whole search at once, then apply
 * the status picked in the radio group to the marked notes. Filter changes rebuild the list query
 * through RecordsQuery. A query error is held rather than shown, and it is shown later, once per
 * distinct message, when the date box is left. The first showing loads the lookups and a starting
 * query, and later showings keep the last search. Mark-all and the batch run both go through
 * NoteStatusService and then reload the list, so the grid shows what was stored.
 */
#include "records/batchstatusdialog.h"

#include "platform/core/messenger.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/detachchildren.h"
#include "platform/ui/screenfit.h"
#include "records/notelistmodel.h"
#include "records/notestatusservice.h"
#include "records/recordsfilterbar.h"
#include "records/recordsquery.h"
#include "store/appcontext.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace
{

// Builds a read-only grid column from UTF-16 literals, with a null title giving an empty QString
// and a default width of 80; col(u"业务员") gives field 业务员, no title and width 80.
GridColumn col(const char16_t *field, const char16_t *title = nullptr, int width = 80)
{
    return GridColumn(QString::fromUtf16(field), title ? QString::fromUtf16(title) : QString(), width)
        .readOnly();
}

} // namespace

BatchStatusDialog::BatchStatusDialog(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TplclForm"));
    setWindowTitle(QStringLiteral("送货单记录批量处理"));
    const QSqlDatabase db = ctx.db();

    m_bar = new RecordsFilterBar(this);
    connect(m_bar, &RecordsFilterBar::lookupFailed, this,
            [this](const QString &message) { m_ctx.messenger().warn(message); });

    m_markAllButton = new QPushButton(QStringLiteral("全选"), this);
    m_markAllButton->setObjectName(QStringLiteral("xzjl"));
    m_markAllButton->setAutoDefault(false);
    auto *zt = new QGroupBox(this);
    zt->setObjectName(QStringLiteral("zt"));
    auto *ztRow = new QHBoxLayout(zt);
    ztRow->setContentsMargins(6, 2, 6, 2);
    // Each radio's id in the group is its index in `items`, so the id runBatch passes on is that
    // position, for example 4 for 已作废; QButtonGroup::checkedId gives -1 while no radio is checked.
    m_statusGroup = new QButtonGroup(this);
    // The order of the original form: 已作废 before 已过账, unlike the status menu.
    const QStringList items{QStringLiteral("未打印 "), QStringLiteral("已打印 "), QStringLiteral("已签回 "),
                            QStringLiteral("已收款 "), QStringLiteral("已作废 "), QStringLiteral("已过账 "),
                            QStringLiteral("外发单 "), QStringLiteral("删除")};
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], zt);
        radio->setObjectName(QStringLiteral("zt%1").arg(i));
        m_statusGroup->addButton(radio, i);
        ztRow->addWidget(radio);
    }
    auto *ok = new QPushButton(QStringLiteral(" 确定&T"), this);
    ok->setObjectName(QStringLiteral("BitBtn6"));
    ok->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("关闭&X"), this);
    close->setObjectName(QStringLiteral("BitBtn1"));
    close->setAutoDefault(false);
    auto *row = new QHBoxLayout;
    row->addWidget(m_markAllButton);
    row->addWidget(zt, 1);
    row->addWidget(ok);
    row->addWidget(close);

    m_list = new NoteListModel(db, this);
    // A tick clicked in the 选择 column is handed to NoteStatusService::setMark with the note
    // number, and a failure comes back through writeFailed, which is connected below.
    m_list->setMarkWriter(
        [this](const QString &no, bool mark) { return NoteStatusService(m_ctx).setMark(no, mark); });
    {
        // The 选择 column's value comes from the SQL expression and binds that markColumn fills in,
        // so the tick shown follows whatever that expression reads at each query or reload.
        QVariantMap binds;
        const QString marked = NoteStatusService::markColumn(m_ctx, &binds);
        m_list->setColumnExpression(QStringLiteral("选择"), marked, binds);
    }
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setMessenger(ctx.messenger());
    m_grid->setModel(m_list);
    m_grid->setColumns({
        GridColumn(QStringLiteral("选择"), {}, 36).checkBox().sortable(false),
        col(u"状态", nullptr, 60),
        col(u"日期", nullptr, 112),
        col(u"送货单号", nullptr, 100),
        col(u"客户名称", nullptr, 150),
        col(u"业务员"),
        col(u"录入人员", u"开单人"),
        col(u"签回人员"),
        col(u"收款方式"),
        col(u"发货方式"),
        col(u"开票方式"),
    });

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // Three empty stretch-1 labels; nothing in this file writes to them.
    for (int i = 0; i < 3; ++i)
        status->addWidget(new QLabel(status), 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(m_bar);
    layout->addLayout(row);
    layout->addWidget(m_grid, 1);
    layout->addWidget(status);
    ui::resizeWithinScreen(*this, QSize(1000, 600));

    // The connections are made only after m_bar, m_list, m_grid and the buttons all exist, because
    // each slot touches them.
    connect(m_bar, &RecordsFilterBar::changed, this, &BatchStatusDialog::runFilter);
    connect(m_bar, &RecordsFilterBar::dateBoxLeft, this, &BatchStatusDialog::dateBoxLeft);
    connect(m_list, &NoteListModel::writeFailed, this,
            [this](const QString &text) { m_ctx.messenger().warn(text); });
    connect(m_markAllButton, &QPushButton::clicked, this, &BatchStatusDialog::toggleMarkAll);
    connect(ok, &QPushButton::clicked, this, &BatchStatusDialog::runBatch);
    // 关闭 accepts the dialog rather than rejecting it.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

BatchStatusDialog::~BatchStatusDialog()
{
    ui::detachChildren(*this);
}

void BatchStatusDialog::showEvent(QShowEvent *event)
{
    // The list is read the first time the form shows and keeps its last search afterwards.
    if (!m_opened) {
        m_opened = true;
        m_bar->resetLookups(m_ctx.db());
        // batchStart is the opening query. It runs only here, and only if no filter has run first,
        // because runFilter also sets m_opened.
        if (Status s = m_list->setQuery(RecordsQuery::forDatabase(m_ctx.db()).batchStart()); !s)
            m_ctx.messenger().warn(s.error());
    }
    QDialog::showEvent(event);
}

void BatchStatusDialog::runFilter()
{
    // On a query error the message is kept and the previous list stays on screen; dateBoxLeft
    // decides when to show it.
    auto list = RecordsQuery::forDatabase(m_ctx.db()).batchList(m_bar->filter());
    if (!list) {
        m_dateError = list.error();
        return;
    }
    // Clearing both error fields lets the same message be shown again if the filter later turns
    // bad again.
    m_dateError.clear();
    m_dateErrorShown.clear();
    m_opened = true;
    // The grid's sort is cleared so that rows appear in the new query's own order.
    m_grid->clearSort();
    if (Status s = m_list->setQuery(list.value()); !s)
        m_ctx.messenger().warn(s.error());
}

void BatchStatusDialog::dateBoxLeft()
{
    // A held error is shown at most once. For example, an error "X" is shown on the first leave of
    // the date box and is silent on the next; after a valid filter clears both fields, "X" can
    // show again.
    if (m_dateError.isEmpty() || m_dateError == m_dateErrorShown)
        return;
    m_dateErrorShown = m_dateError;
    m_ctx.messenger().warn(m_dateError);
}

void BatchStatusDialog::reload()
{
    if (Status s = m_list->reload(); !s)
        m_ctx.messenger().warn(s.error());
}

void BatchStatusDialog::toggleMarkAll()
{
    // The button's caption is the mark-all state: "全选" means this click marks and the caption
    // turns to "反选". The caption flips before the service call, so it flips even when batchMark
    // fails.
    const bool marking = m_markAllButton->text() == QStringLiteral("全选");
    m_markAllButton->setText(marking ? QStringLiteral("反选") : QStringLiteral("全选"));
    // The marking covers the filter bar's current filter, not only the rows loaded in the grid,
    // and the list is reloaded whether or not it succeeded.
    if (Status s = NoteStatusService(m_ctx).batchMark(m_bar->filter(), marking); !s)
        m_ctx.messenger().warn(s.error());
    reload();
}

void BatchStatusDialog::runBatch()
{
    // A failure is warned, a non-empty message is shown as information, and an empty message shows
    // nothing; the list is reloaded in every case.
    auto done = NoteStatusService(m_ctx).runBatch(m_statusGroup->checkedId());
    if (!done)
        m_ctx.messenger().warn(done.error());
    else if (!done.value().isEmpty())
        m_ctx.messenger().inform(done.value());
    reload();
}
