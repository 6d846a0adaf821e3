/*
 * Builds a filter row above a read-only grid backed by SqlListModel. Each filter change builds a
 * new query through AuditLogService::query() from filter() and hands it to the model. The document
 * box waits for a 300 ms pause in typing before it does so. showLog() and showHistory() both reset
 * the filters with signals blocked, set their own values and then read the log once. Query
 * failures and the model's read failures are shown as warnings.
 */
#include "records/auditlogwindow.h"

#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/sqllistmodel.h"
#include "platform/ui/datebox.h"
#include "platform/ui/screenfit.h"
#include "store/appcontext.h"
#include "store/auditlog.h"
#include "store/rights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{

QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    // Not auto-default, so pressing Enter in a filter box presses neither Export nor Close.
    b->setAutoDefault(false);
    return b;
}

QDateEdit *dateEdit(QWidget *parent, const char *name)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    ui::setUpDateBox(d);
    return d;
}

} // namespace

AuditLogWindow::AuditLogWindow(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_service(ctx), m_model(new SqlListModel(ctx.db(), this))
{
    setObjectName(QStringLiteral("auditLogWindow"));
    setWindowTitle(QStringLiteral("操作日志"));
    ui::resizeWithinScreen(*this, QSize(1000, 600));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *filters = new QHBoxLayout;
    m_dateCheck = new QCheckBox(QStringLiteral("日期从"), this);
    m_dateCheck->setObjectName(QStringLiteral("dateCheck"));
    m_fromDate = dateEdit(this, "fromDate");
    m_toDate = dateEdit(this, "toDate");
    m_userBox = new QComboBox(this);
    m_userBox->setObjectName(QStringLiteral("userBox"));
    m_userBox->setEditable(true);
    m_documentEdit = new QLineEdit(this);
    m_documentEdit->setObjectName(QStringLiteral("documentEdit"));
    m_documentEdit->setPlaceholderText(QStringLiteral("单号、商品编号、客户或用户"));
    m_kindBox = new QComboBox(this);
    m_kindBox->setObjectName(QStringLiteral("kindBox"));
    // The empty first item means any kind; resetFilters() selects it through index 0.
    m_kindBox->addItem(QString());
    m_kindBox->addItems(auditlog::kindTexts());
    filters->addWidget(m_dateCheck);
    filters->addWidget(m_fromDate);
    filters->addWidget(new QLabel(QStringLiteral("到"), this));
    filters->addWidget(m_toDate);
    filters->addWidget(new QLabel(QStringLiteral("用户"), this));
    filters->addWidget(m_userBox);
    filters->addWidget(new QLabel(QStringLiteral("单据"), this));
    filters->addWidget(m_documentEdit, 1);
    filters->addWidget(new QLabel(QStringLiteral("类别"), this));
    filters->addWidget(m_kindBox);
    // The letter after & becomes the button's Alt shortcut.
    QPushButton *exportButton = button(this, "exportButton", "导出Excel&O");
    QPushButton *close = button(this, "closeButton", "关闭&X");
    filters->addWidget(exportButton);
    filters->addWidget(close);
    layout->addLayout(filters);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("logGrid"));
    m_grid->setMessenger(ctx.messenger());
    m_grid->setModel(m_model);
    m_grid->setColumns(
        {GridColumn(QStringLiteral("时间"), {}, 140), GridColumn(QStringLiteral("用户"), {}, 80),
         GridColumn(QStringLiteral("类别"), {}, 90), GridColumn(QStringLiteral("单据"), {}, 140),
         GridColumn(QStringLiteral("内容"), {}, 480)});
    m_grid->setReadOnlyGrid(true);
    layout->addWidget(m_grid, 1);

    // Shared by every filter signal: it reads again and reports a failure as a warning instead of
    // dropping it.
    const auto requery = [this] {
        if (Status s = reload(); !s)
            m_ctx.messenger().warn(s.error());
    };
    connect(m_dateCheck, &QCheckBox::toggled, this, requery);
    connect(m_fromDate, &QDateEdit::dateChanged, this, requery);
    connect(m_toDate, &QDateEdit::dateChanged, this, requery);
    connect(m_userBox, &QComboBox::currentTextChanged, this, requery);
    // A number is typed a key at a time: the log is read once the typing pauses.
    auto *typing = new QTimer(this);
    typing->setSingleShot(true);
    typing->setInterval(300);
    connect(typing, &QTimer::timeout, this, requery);
    // Each keystroke restarts the single-shot timer, so typing "A123" quickly reads the log once,
    // 300 ms after the last key.
    connect(m_documentEdit, &QLineEdit::textChanged, typing, qOverload<>(&QTimer::start));
    connect(m_kindBox, &QComboBox::currentTextChanged, this, requery);
    // Failures while the model reads rows arrive through this signal rather than through
    // reload()'s status.
    connect(m_model, &SqlListModel::readFailed, this,
            [this](const QString &m) { m_ctx.messenger().warn(m); });
    connect(exportButton, &QPushButton::clicked, this, &AuditLogWindow::exportRows);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void AuditLogWindow::showLog()
{
    resetFilters();
    if (Status s = reload(); !s)
        m_ctx.messenger().warn(s.error());
}

void AuditLogWindow::resetFilters()
{
    // Blocking signals keeps the six filter changes below from each starting a read; callers read
    // once afterwards.
    const QSignalBlocker a(m_dateCheck), b(m_fromDate), c(m_toDate), d(m_userBox), e(m_documentEdit),
        f(m_kindBox);
    setWindowTitle(QStringLiteral("操作日志"));
    // The user list is read again on each reset; if that read fails, only the blank "any user"
    // entry remains, and no message is shown.
    m_userBox->clear();
    m_userBox->addItem(QString());
    if (const Result<QStringList> users = m_service.users(); users)
        m_userBox->addItems(users.value());
    m_dateCheck->setChecked(true);
    m_toDate->setDate(m_ctx.today());
    m_fromDate->setDate(m_ctx.today().addMonths(-1));
    m_documentEdit->clear();
    m_kindBox->setCurrentIndex(0);
    // Enabled again because showHistory() may have disabled it on an earlier opening.
    m_documentEdit->setEnabled(true);
}

void AuditLogWindow::showHistory(const QString &noteNo)
{
    resetFilters();
    {
        // The resetFilters() blockers have ended by now, so these two changes need their own to
        // avoid extra reads.
        const QSignalBlocker a(m_dateCheck), b(m_documentEdit);
        // With the date check off, no date condition applies, so the note's rows are found
        // whenever they were written.
        m_dateCheck->setChecked(false);
        m_documentEdit->setText(noteNo);
    }
    setWindowTitle(QStringLiteral("操作历史 - %1").arg(noteNo));
    // Anyone may read a note's history; the rest of the log is for managers.
    m_documentEdit->setEnabled(rights::isManager(m_ctx.account));
    if (Status s = reload(); !s)
        m_ctx.messenger().warn(s.error());
}

AuditLogFilter AuditLogWindow::filter() const
{
    AuditLogFilter f;
    // The dates count only while the check box is ticked; otherwise both ends stay open.
    if (m_dateCheck->isChecked()) {
        f.from = m_fromDate->date();
        f.to = m_toDate->date();
    }
    f.user = m_userBox->currentText();
    f.document = m_documentEdit->text();
    f.kind = m_kindBox->currentText();
    return f;
}

Status AuditLogWindow::reload()
{
    const BoundSql q = AuditLogService::query(filter());
    // The model runs the query and returns its status; the row limit in AuditLogService::rows() is
    // not applied here.
    return m_model->setQuery(q.text, q.binds);
}

void AuditLogWindow::exportRows()
{
    // Exports what the grid shows, under a suggested file name.
    gridexport::exportWithDialog(this, m_ctx.messenger(), *m_grid, QStringLiteral("操作日志.xlsx"));
}
