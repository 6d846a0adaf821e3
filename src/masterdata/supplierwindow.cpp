/*
 * Builds and drives the supplier list dialog: a search box and six buttons over a DataGrid bound
 * to an SqlRowModel on gys, whose writes and deletes go through SupplierService. The grid starts
 * read-only; adding or editing unlocks it, and only a successful save locks it again. Each reload
 * first submits the pending row, and a failing submit stops the reload. settlePending saves only
 * when the model reports a dirty row. Failures reach the clerk as warnings through the context's
 * messenger.
 */
#include "masterdata/supplierwindow.h"

#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/sql/sqldialect.h"
#include "platform/ui/screenfit.h"
#include "store/appcontext.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

const QString Title = QStringLiteral("供应商资料");

// Auto-default is off, so pressing Enter in the search box or grid does not trigger one of these
// buttons.
QPushButton *button(QWidget *parent, const char *name, const char *caption)
{
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

SupplierWindow::SupplierWindow(AppContext &ctx, QWidget *parent)
    : SettlingDialog(parent), m_ctx(ctx), m_service(ctx.db())
{
    setObjectName(QStringLiteral("TgysForm"));
    setWindowTitle(Title);
    m_model = new SqlRowModel(ctx.db(), QStringLiteral("gys"), QStringLiteral("id"), this);
    // Routing rows through the service checks them against the table before they are stored; the
    // lambdas capture this, which owns the model.
    m_model->setWriter(
        [this](const QVariantMap &fields, bool isNew) { return m_service.write(fields, isNew); });
    m_model->setRemover([this](const QVariant &id) { return m_service.remove(id); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查找"), this));
    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("gysloc"));
    top->addWidget(m_searchEdit, 1);
    QPushButton *add = button(this, "addButton", "增加&A");
    QPushButton *edit = button(this, "editButton", "修改&E");
    QPushButton *save = button(this, "saveButton", "保存&S");
    QPushButton *del = button(this, "deleteButton", "删除&D");
    QPushButton *exportButton = button(this, "exportButton", "导出Excel&O");
    QPushButton *close = button(this, "closeButton", "关闭&X");
    for (QPushButton *b : {add, edit, save, del, exportButton, close})
        top->addWidget(b);
    layout->addLayout(top);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("gysgrid"));
    m_grid->setMessenger(ctx.messenger());
    m_grid->setModel(m_model);
    QList<GridColumn> columns;
    // A number with area code and extension ("020-12345678-801") shows whole.
    const int phoneWidth = m_grid->fontMetrics().horizontalAdvance(QStringLiteral("0000-00000000-000")) + 16;
    const QStringList phones{QStringLiteral("电话"), QStringLiteral("手机"), QStringLiteral("传真")};
    for (const QString &field : SupplierService::listColumns()) {
        const bool wide = field == QStringLiteral("名称") || field == QStringLiteral("地址");
        // Names and addresses get 180 pixels, the three phone columns get the phone width but at
        // least 90, and the rest get 90; e.g. a text advance of 100 gives phone columns 116.
        columns << GridColumn(field, {}, wide ? 180 : phones.contains(field) ? std::max(phoneWidth, 90) : 90);
    }
    m_grid->setColumns(columns);
    // Stays read-only until 增加 or 修改 unlocks it.
    m_grid->setReadOnlyGrid(true);
    layout->addWidget(m_grid, 1);

    // Every change of the search text reruns the query; a failed submit or select is shown as a
    // warning.
    connect(m_searchEdit, &QLineEdit::textChanged, this, [this] {
        if (Status s = reload(); !s)
            m_ctx.messenger().warn(s.error());
    });
    connect(add, &QPushButton::clicked, this, &SupplierWindow::addSupplier);
    connect(edit, &QPushButton::clicked, this, &SupplierWindow::editSuppliers);
    connect(save, &QPushButton::clicked, this, [this] {
        if (Status s = saveSuppliers(); !s)
            m_ctx.messenger().warn(s.error());
        else
            m_ctx.messenger().inform(QStringLiteral("资料已保存!"));
    });
    connect(del, &QPushButton::clicked, this, &SupplierWindow::deleteSupplier);
    connect(exportButton, &QPushButton::clicked, this, &SupplierWindow::exportSuppliers);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    ui::resizeWithinScreen(*this, QSize(1000, 560));
}

Status SupplierWindow::reload()
{
    // The pending row is written first; if that fails, the list is left as it is and the error is
    // returned, so a search does not throw away an edit.
    if (Status s = m_model->submitRow(); !s)
        return s;
    const QString text = m_searchEdit->text();
    QVariantMap binds;
    // An empty search selects every supplier with no binds; otherwise searchQuery fills the binds,
    // and the connection's dialect shapes the condition.
    return m_model->select(text.isEmpty()
                               ? SupplierService::listQuery()
                               : SupplierService::searchQuery(text, &binds, SqlDialect::of(m_ctx.db())),
                           binds);
}

void SupplierWindow::addSupplier()
{
    // The grid is unlocked before appending; when appendRow returns a negative row, nothing is
    // focused and the grid stays unlocked.
    m_grid->setReadOnlyGrid(false);
    const int row = m_model->appendRow();
    if (row < 0)
        return;
    // The cursor starts on the code column of the new row.
    m_grid->setCurrentCell(row, QStringLiteral("编号"));
    m_grid->setFocus();
}

void SupplierWindow::editSuppliers()
{
    m_grid->setReadOnlyGrid(false);
    // With no current row, the first row becomes current so focus lands in a cell; an empty list
    // leaves no current row.
    if (m_grid->currentRow() < 0 && m_model->rowCount() > 0)
        m_grid->setCurrentCell(0, QStringLiteral("编号"));
    m_grid->setFocus();
}

Status SupplierWindow::saveSuppliers()
{
    // An open cell editor is committed first so that its text is part of the submitted row.
    m_grid->commitOpenEditor();
    if (Status s = m_model->submitRow(); !s)
        return s;
    // Reached only after a successful submit; on failure the grid stays editable so the row can be
    // corrected.
    m_grid->setReadOnlyGrid(true);
    return Status::success();
}

void SupplierWindow::deleteSupplier()
{
    const int row = m_grid->currentRow();
    // Nothing happens without a current row or when the clerk declines.
    if (row < 0 ||
        !m_ctx.messenger().ask(QStringLiteral("信息"), QStringLiteral("您是否真的要删除这笔供应商记录吗?")))
        return;
    if (Status s = m_model->removeRow(row); !s)
        m_ctx.messenger().warn(s.error());
}

QList<QVariantList> SupplierWindow::exportTable()
{
    QList<QVariantList> rows = gridexport::table(*m_grid);
    QVariantList title;
    title << QVariant() << QVariant() << Title;
    // The prepended row puts the title in the third column above the grid's own rows.
    rows.prepend(title);
    return rows;
}

void SupplierWindow::exportSuppliers()
{
    gridexport::exportRowsWithDialog(this, m_ctx.messenger(), exportTable(),
                                     QStringLiteral("供应商资料.xlsx"));
}

void SupplierWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Reloads on every show, so a reopened window lists rows changed since it was last shown.
    if (Status s = reload(); !s)
        m_ctx.messenger().warn(s.error());
}

bool SupplierWindow::settlePending()
{
    // With nothing pending, leaving is allowed at once; otherwise the row is saved, and a failed
    // save is warned about and answered with false.
    if (m_model->dirtyRow() < 0)
        return true;
    if (Status s = saveSuppliers(); !s) {
        m_ctx.messenger().warn(s.error());
        return false;
    }
    return true;
}
