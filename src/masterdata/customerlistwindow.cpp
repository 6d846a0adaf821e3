/*
 * Shows the customers of cust in a DataGrid over an SqlRowModel keyed on psid, with a search box,
 * and lets existing rows be changed but not added. The grid starts read-only; the edit button
 * opens it, and a successful save or a revert from settlePending locks it again. Every write goes
 * through the model's writer to CustomerService::update, and a stored change emits
 * customerWritten. Searching, reloading and saving each submit the row being typed first, so a
 * refused row keeps the list as it is until it is settled.
 */
#include "masterdata/customerlistwindow.h"

#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/ui/screenfit.h"
#include "store/appcontext.h"

#include <QCloseEvent>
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
    // With auto-default off, Enter in the search box or the grid does not press whichever button
    // last had focus.
    b->setAutoDefault(false);
    return b;
}

} // namespace

CustomerListWindow::CustomerListWindow(AppContext &ctx, QWidget *parent)
    : SettlingDialog(parent), m_ctx(ctx), m_service(ctx.db())
{
    setObjectName(QStringLiteral("TcustForm"));
    setWindowTitle(QStringLiteral("客户资料"));
    m_model = new SqlRowModel(ctx.db(), QStringLiteral("cust"), QStringLiteral("psid"), this);
    // Rows added in the grid are refused here, so only CustomerService::update ever writes, and
    // only to the customer with that psid.
    m_model->setWriter([this](const QVariantMap &fields, bool isNew) -> Result<QVariantMap> {
        if (isNew)
            return Status::failure(QStringLiteral("新客户请在客户列表上用“新建客户”建立。"));
        const int psid = fields.value(QStringLiteral("psid")).toInt();
        auto stored = m_service.update(psid, fields);
        if (stored) {
            const int row = m_model->rowOfKey(psid);
            // The name sent comes from what update stored when it holds 客户名称, otherwise from the
            // row as the model shows it, as an edit of other columns may store no name.
            const QString name = stored.value().contains(QStringLiteral("客户名称"))
                                     ? stored.value().value(QStringLiteral("客户名称")).toString()
                                     : m_model->value(row, QStringLiteral("客户名称")).toString();
            Q_EMIT customerWritten(psid, name);
        }
        return stored;
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查找"), this));
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("khloc"));
    m_searchEdit->setPlaceholderText(QStringLiteral("编号、名称、地址、电话、手机、QQ、MSN、EMAIL"));
    top->addWidget(m_searchEdit, 1);
    QPushButton *edit = button(this, "editButton", "修改&E");
    QPushButton *save = button(this, "saveButton", "保存&S");
    QPushButton *exportButton = button(this, "exportButton", "导出Excel&O");
    QPushButton *close = button(this, "closeButton", "关闭&X");
    for (QPushButton *b : {edit, save, exportButton, close})
        top->addWidget(b);
    layout->addLayout(top);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("custgrid"));
    m_grid->setMessenger(ctx.messenger());
    m_grid->setModel(m_model);
    QList<GridColumn> columns;
    for (const QString &field : CustomerService::listColumns()) {
        // Name and delivery address get 160 pixels, the two phone columns 110, every other column
        // 80.
        const bool wide = field == QStringLiteral("客户名称") || field == QStringLiteral("送货地址");
        const bool phone = field == QStringLiteral("联系电话") || field == QStringLiteral("手机");
        // Titles are the column names, so an exported list imports again as it is.
        columns << GridColumn(field, {}, wide ? 160 : phone ? 110 : 80);
    }
    m_grid->setColumns(columns);
    m_grid->setReadOnlyGrid(true);
    // A name another customer has is refused for good; leaving the row offers to drop it.
    m_grid->setOfferToDropRefusedRow(true);
    layout->addWidget(m_grid, 1);

    // Every customer is read again for a search: once the typing pauses, not for every key.
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(TypingPauseMs);
    // Each change restarts the single-shot timer, so only a pause of TypingPauseMs after the last
    // key runs a search.
    connect(m_searchEdit, &QLineEdit::textChanged, m_searchTimer, qOverload<>(&QTimer::start));
    connect(m_searchTimer, &QTimer::timeout, this, [this] { search(m_searchEdit->text()); });
    connect(edit, &QPushButton::clicked, this, &CustomerListWindow::editCustomers);
    // The grid shows a refused row itself.
    connect(save, &QPushButton::clicked, this, [this] {
        if (saveCustomers().ok())
            m_ctx.messenger().inform(QStringLiteral("资料已保存!"));
    });
    connect(exportButton, &QPushButton::clicked, this, &CustomerListWindow::exportCustomers);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    ui::resizeWithinScreen(*this, QSize(1100, 600));
}

Status CustomerListWindow::reload()
{
    // A row being typed is written (or refused) before the list is read again.
    if (Status s = m_model->submitRow(); !s)
        return s;
    const QString text = m_searchEdit->text();
    QVariantMap binds;
    // An empty box lists every customer with no binds; any text goes to searchQuery, which fills
    // the binds for this connection's SQL dialect.
    const QString sql = text.isEmpty()
                            ? CustomerService::listQuery()
                            : CustomerService::searchQuery(text, &binds, SqlDialect::of(m_ctx.db()));
    return m_model->select(sql, binds);
}

bool CustomerListWindow::searchPending() const
{
    // True while typed text still waits for its pause before the search runs.
    return m_searchTimer->isActive();
}

void CustomerListWindow::search(const QString &)
{
    // Stopping the timer lets a direct call, such as the one from showEvent, stand in for a search
    // still waiting.
    m_searchTimer->stop();
    // A refused row has been shown by the grid; the list stays as it is until the row is settled.
    if (!m_model->submitRow().ok())
        return;
    if (Status s = reload(); !s)
        m_ctx.messenger().warn(s.error());
}

void CustomerListWindow::editCustomers()
{
    m_grid->setReadOnlyGrid(false);
    // When no cell is current and the list has rows, editing starts on 客户编号 of the first row.
    if (m_grid->currentRow() < 0 && m_model->rowCount() > 0)
        m_grid->setCurrentCell(0, QStringLiteral("客户编号"));
    m_grid->setFocus();
}

Status CustomerListWindow::saveCustomers()
{
    // Text still in a cell editor is committed first so it is part of the submitted row; the grid
    // is locked only after the submit succeeds, so a refused row stays editable.
    m_grid->commitOpenEditor();
    if (Status s = m_model->submitRow(); !s)
        return s;
    m_grid->setReadOnlyGrid(true);
    return Status::success();
}

void CustomerListWindow::exportCustomers()
{
    gridexport::exportWithDialog(this, m_ctx.messenger(), *m_grid, QStringLiteral("客户资料.xlsx"));
}

void CustomerListWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Each showing reads the list again with whatever text the search box holds.
    search(m_searchEdit->text());
}

bool CustomerListWindow::settlePending()
{
    m_grid->commitOpenEditor();
    // A dirty row below 0 means nothing was changed, so leaving needs no question.
    if (m_model->dirtyRow() < 0)
        return true;
    // Saving answers with whether saveCustomers succeeded; declining throws the row's changes away
    // and locks the grid again.
    return askToSave(
        m_ctx.messenger(), QStringLiteral("客户资料已修改，是否保存？"),
        [this] { return saveCustomers().ok(); },
        [this] {
            m_model->revertRow();
            m_grid->setReadOnlyGrid(true);
        });
}
