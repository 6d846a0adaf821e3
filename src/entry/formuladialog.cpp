/*
 * Edits the carton price formulas as a table: one row per formula, with the category in column 0
 * and formula cell n in column n. load fills the grid from the service, and the buttons add, edit,
 * delete and save rows. m_loading is raised while code fills rows, so that only the user's changes
 * set m_modified. save sends every row to the service and writes the returned ids back into the
 * grid. done asks about unsaved changes whether the dialog is closed with the button or otherwise.
 */
#include "entry/formuladialog.h"

#include "entry/dimensiondelegate.h"
#include "platform/core/messenger.h"
#include "platform/ui/screenfit.h"
#include "store/appcontext.h"
#include "store/rights.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// The category item keeps the formula's id under this role; an id of 0 marks a row the service has
// not stored yet.
constexpr int IdRole = Qt::UserRole;
// Column 0 is 纸箱类别, column n is cell An.
const QList<int> EditableCells{2, 4, 6, 8, 10, 14, 16, 18, 20, 22, 25, 27, 31};
// Pale-yellow cells: every editable cell except 10 and 22.
const QList<int> TintedCells{2, 4, 6, 8, 14, 16, 18, 20, 25, 27, 31};
// Cells edited through DimensionDelegate; each of them is also editable and tinted.
const QList<int> DimensionCells{4, 8, 16, 20};

} // namespace

FormulaDialog::FormulaDialog(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_service(ctx.db()), m_grid(new QTableWidget(this))
{
    setObjectName(QStringLiteral("szgsForm"));
    setObjectName(QStringLiteral("TszgsForm"));
    setWindowTitle(QStringLiteral("设置计算公式"));
    ui::resizeWithinScreen(*this, QSize(900, 360));

    m_grid->setObjectName(QStringLiteral("gsgrid"));
    // One column per formula cell, plus the category column.
    m_grid->setColumnCount(1 + CartonFormula::CellCount);
    QStringList titles{QStringLiteral("纸箱类别")};
    const QString heading = QStringLiteral("单价计算公式");
    // Only columns 2 to 7 get a title, one character of the heading each: column 2 gets heading[0]
    // and column 7 gets heading[5].
    for (int n = 1; n <= CartonFormula::CellCount; ++n)
        titles << (n >= 2 && n <= 7 ? QString(heading[n - 2]) : QString());
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_grid->horizontalHeader()->setMinimumSectionSize(28);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    auto *dimensions = new DimensionDelegate(m_grid);
    for (int n : DimensionCells)
        m_grid->setItemDelegateForColumn(n, dimensions);
    // Rows filled by load and addRow run under m_loading, so only the user's edits mark the dialog
    // modified.
    connect(m_grid, &QTableWidget::itemChanged, this, [this] {
        if (!m_loading)
            m_modified = true;
    });

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // No button becomes the default, so Enter while editing the grid does not press one.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *add = button("addButton", QStringLiteral("&A增加"));
    QPushButton *edit = button("editButton", QStringLiteral("&E修改"));
    QPushButton *remove = button("deleteButton", QStringLiteral("&D删除"));
    QPushButton *store = button("saveButton", QStringLiteral("&S保存"));
    QPushButton *close = button("closeButton", QStringLiteral("&X关闭"));
    connect(add, &QPushButton::clicked, this, &FormulaDialog::addRow);
    connect(edit, &QPushButton::clicked, this, &FormulaDialog::editCurrent);
    connect(remove, &QPushButton::clicked, this, &FormulaDialog::deleteCurrent);
    connect(store, &QPushButton::clicked, this, [this] {
        if (Status s = save(); !s)
            m_ctx.messenger().warn(s.error());
        else
            m_ctx.messenger().inform(QStringLiteral("已保存！"));
    });
    // reject ends in done, which offers to save unsaved changes first.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {add, edit, remove, store, close})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("(参数1、参数2 套用对应客户设置的参数)"), this));
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
}

// Checked before the dialog is opened; non-managers get a warning and false.
bool FormulaDialog::mayOpen(AppContext &ctx)
{
    if (rights::isManager(ctx.account))
        return true;
    ctx.messenger().warn(QStringLiteral("管理权限才能打开公式设置!"));
    return false;
}

Status FormulaDialog::load()
{
    auto rows = m_service.all();
    // On a read failure the grid and its modified state stay as they were.
    if (!rows)
        return rows.status();
    m_loading = true;
    m_grid->setRowCount(0);
    for (const CartonFormula &f : rows.value()) {
        m_grid->insertRow(m_grid->rowCount());
        setRow(m_grid->rowCount() - 1, f);
    }
    m_loading = false;
    m_modified = false;
    // The dialog is widened only after the rows are in, because the column widths depend on their
    // contents.
    fitToColumns();
    return Status::success();
}

void FormulaDialog::fitToColumns()
{
    // The formula reads as one line: every cell and the whole category name in view at once,
    // as far as the screen allows.
    m_grid->resizeColumnsToContents();
    // Before the first showing the headers have no geometry yet: their size hints count.
    int width = m_grid->verticalHeader()->sizeHint().width() + m_grid->horizontalHeader()->length() +
                2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width();
    const QMargins margins = layout()->contentsMargins();
    width += margins.left() + margins.right();
    const QScreen *screen = this->screen();
    // Without a screen, the wanted width is used as it is.
    const int room = screen ? screen->availableGeometry().width() - 20 : width;
    // The dialog never shrinks here; e.g. a wanted width of 1300 on a screen 1280 wide gives a
    // room of 1260, so a 900-wide dialog grows to 1260.
    resize(std::max(this->width(), std::min(width, room)), height());
}

void FormulaDialog::setRow(int row, const CartonFormula &f)
{
    const QColor tint(255, 250, 205);
    auto *category = new QTableWidgetItem(f.category);
    category->setData(IdRole, f.id);
    m_grid->setItem(row, 0, category);
    for (int n = 1; n <= CartonFormula::CellCount; ++n) {
        auto *item = new QTableWidgetItem(f.cell(n).toString());
        // Cells outside EditableCells are read-only.
        if (!EditableCells.contains(n))
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        if (TintedCells.contains(n))
            item->setBackground(tint);
        m_grid->setItem(row, n, item);
    }
}

CartonFormula FormulaDialog::rowFormula(int row) const
{
    CartonFormula f;
    // Relies on setRow having created an item in every column of the row.
    f.id = m_grid->item(row, 0)->data(IdRole).toInt();
    f.category = m_grid->item(row, 0)->text().trimmed();
    for (int n = 1; n <= CartonFormula::CellCount; ++n) {
        const QString text = m_grid->item(row, n)->text();
        // An empty cell is stored as a null QVariant, not as an empty string.
        f.setCell(n, text.isEmpty() ? QVariant() : QVariant(text));
    }
    return f;
}

void FormulaDialog::addRow()
{
    const int row = m_grid->rowCount();
    m_loading = true;
    m_grid->insertRow(row);
    setRow(row, CartonFormula::defaults());
    m_loading = false;
    m_modified = true;
    m_grid->setCurrentCell(row, 0);
    // Editing starts on the category, since the new row has none of its own yet.
    m_grid->editItem(m_grid->item(row, 0));
}

void FormulaDialog::editCurrent()
{
    // Read-only cells are not opened for editing.
    if (QTableWidgetItem *item = m_grid->currentItem(); item && (item->flags() & Qt::ItemIsEditable))
        m_grid->editItem(item);
}

void FormulaDialog::deleteCurrent()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    if (!m_ctx.messenger().ask(QStringLiteral("信息"), QStringLiteral("您是否真的要删除这个计算公式吗?")))
        return;
    const int id = m_grid->item(row, 0)->data(IdRole).toInt();
    // A row that was never stored is only removed from the grid; a stored one is removed from the
    // grid only once the service has deleted it.
    if (id != 0) {
        if (Status s = m_service.remove(id); !s) {
            m_ctx.messenger().warn(s.error());
            return;
        }
    }
    m_grid->removeRow(row);
}

Status FormulaDialog::save()
{
    QList<CartonFormula> rows;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        rows.append(rowFormula(row));
    // On failure nothing in the grid changes and the dialog stays modified.
    if (Status s = m_service.save(rows); !s)
        return s;
    // The ids held in rows after the service call go back to the category items, so that a later
    // delete or save refers to the stored records.
    for (int row = 0; row < rows.size(); ++row)
        m_grid->item(row, 0)->setData(IdRole, rows[row].id);
    m_modified = false;
    return Status::success();
}

void FormulaDialog::done(int result)
{
    // Closing with unsaved changes asks once instead of dropping them.
    if (m_modified &&
        m_ctx.messenger().ask(QStringLiteral("信息"), QStringLiteral("计算公式已修改，是否保存？"))) {
        if (Status s = save(); !s) {
            m_ctx.messenger().warn(s.error());
            return;
        }
    }
    // Cleared so that closing never asks twice.
    m_modified = false;
    QDialog::done(result);
}
