/*
 * Lists products whose stock has crossed a limit, in an editable grid over the sp table keyed by
 * 编号. Each alarm button calls show with its kind. show sets the window title, reloads the model
 * from the accounts::stockAlarm query for the database's SQL dialect, and rebuilds the columns.
 * Export writes the grid under the title of the last show. Edits in the grid go through the
 * model's writer to accounts::saveProduct.
 */
#include "statistics/stockalarmwindow.h"

#include "platform/core/messenger.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/ui/screenfit.h"
#include "statistics/filterwidgets.h"
#include "store/appcontext.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

StockAlarmWindow::StockAlarmWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("TkcbjForm"));
    setWindowTitle(QStringLiteral("库存报警查询"));
    ui::resizeWithinScreen(*this, QSize(1000, 560));
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    auto *below = new QPushButton(QStringLiteral("低于下限&D"), this);
    below->setObjectName(QStringLiteral("BitBtn1"));
    auto *above = new QPushButton(QStringLiteral("高于上限&C"), this);
    above->setObjectName(QStringLiteral("BitBtn2"));
    auto *exportButton = new QPushButton(QStringLiteral("导出&Excel "), this);
    exportButton->setObjectName(QStringLiteral("BitBtn4"));
    auto *close = new QPushButton(QStringLiteral("关闭 &X"), this);
    close->setObjectName(QStringLiteral("BitBtn3"));
    for (QPushButton *b : {below, above, exportButton, close})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_model = new SqlRowModel(m_ctx.db(), QStringLiteral("sp"), QStringLiteral("编号"), this);
    // Rows can only be edited here: a new row is refused with a message. An existing row is saved
    // under its 编号 value, and on success the same field map is handed back as the stored row.
    m_model->setWriter([this](const QVariantMap &fields, bool isNew) -> Result<QVariantMap> {
        if (isNew)
            return Status::failure(QStringLiteral("这里不能增加产品。"));
        const QVariant key = fields.value(QStringLiteral("编号"));
        if (Status s = accounts::saveProduct(m_ctx.db(), key, fields); !s)
            return s;
        return fields;
    });
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("bjgrid"));
    m_grid->setMessenger(m_ctx.messenger());
    m_grid->setModel(m_model);
    layout->addWidget(m_grid, 1);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(status);

    connect(below, &QPushButton::clicked, this, [this] { show(accounts::StockAlarm::BelowLower); });
    connect(above, &QPushButton::clicked, this, [this] { show(accounts::StockAlarm::AboveUpper); });
    connect(exportButton, &QPushButton::clicked, this,
            [this] { filterwidgets::exportTitled(this, m_ctx.messenger(), *m_grid, m_title); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

bool StockAlarmWindow::show(accounts::StockAlarm which)
{
    const bool lower = which == accounts::StockAlarm::BelowLower;
    // The title changes before the query runs, so a failed select still leaves the window and a
    // later export titled with the new alarm.
    m_title = accounts::stockAlarmTitle(which);
    setWindowTitle(QStringLiteral("库存报警查询 - ") + m_title);
    const SqlText q = accounts::stockAlarm(which, SqlDialect::of(m_ctx.db()));
    // On failure the error is shown and the grid keeps the columns of the previous run.
    if (Status s = m_model->select(q.sql, q.bindings); !s) {
        m_ctx.messenger().error(s.error());
        return false;
    }
    // Only the limit that applies to the alarm is shown: BelowLower shows 库存下限 and hides 库存上限,
    // while AboveUpper does the reverse. 商品编号 is read-only.
    m_grid->setColumns(
        {GridColumn(QStringLiteral("商品编号"), {}, 90).readOnly(),
         GridColumn(QStringLiteral("名称"), {}, 140), GridColumn(QStringLiteral("单位"), {}, 50),
         GridColumn(QStringLiteral("库存"), {}, 70),
         GridColumn(QStringLiteral("库存下限"), {}, 70).tint().hidden(!lower),
         GridColumn(QStringLiteral("库存上限"), {}, 70).tint().hidden(lower),
         GridColumn(QStringLiteral("售价"), {}, 70), GridColumn(QStringLiteral("进价"), {}, 70),
         GridColumn(QStringLiteral("折扣"), QStringLiteral("折扣(%)"), 60),
         GridColumn(QStringLiteral("规格型号"), {}, 100), GridColumn(QStringLiteral("类别"), {}, 80),
         GridColumn(QStringLiteral("产地"), {}, 80)});
    return true;
}

Status StockAlarmWindow::exportTo(const QString &path)
{
    // This exports whatever the grid holds now, under the title of the most recent show.
    return filterwidgets::writeTitledXlsx(*m_grid, m_title, path);
}
