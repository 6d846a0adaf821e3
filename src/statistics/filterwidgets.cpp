/*
 * Helpers shared by the statistics windows: filter boxes and drop-downs, lists filled from a
 * query, date-range prefill, and grid export and printing. dropDown copies a picked item into its
 * line edit. fill reads its query at once, while fillOnOpen hands the query to a
 * FillOnOpenComboBox as a filler. writeTitledXlsx writes the grid's table under a title row.
 * gridPrintHtml lays out the cells as the grid displays them, and printGrid previews that HTML.
 */
#include "statistics/filterwidgets.h"

#include "platform/sql/sqldialect.h"

#include "platform/core/messenger.h"
#include "platform/core/numbervalue.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "platform/sheet/sheetwriter.h"
#include "platform/ui/datebox.h"
#include "platform/ui/fillonopencombobox.h"
#include "store/sqlutil.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextDocument>
#include <QUrl>

namespace filterwidgets
{

QLineEdit *edit(QWidget *parent, const char *name, int width)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setFixedWidth(width);
    return e;
}

// The narrow combo serves as an arrow beside its edit and takes no focus, so Tab skips it, while
// its popup list is at least 180 wide. Using target as the context ends the connection when the
// edit is destroyed.
QComboBox *dropDown(QWidget *parent, const char *name, QLineEdit *target)
{
    auto *c = new FillOnOpenComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setFixedWidth(22);
    c->setFocusPolicy(Qt::NoFocus);
    c->view()->setMinimumWidth(180);
    QObject::connect(c, &QComboBox::activated, target,
                     [c, target](int i) { target->setText(c->itemText(i)); });
    return c;
}

// A failing query is not reported: the box is cleared and left empty. NULL values are skipped.
void fill(QComboBox *box, const QSqlDatabase &db, const QString &sql)
{
    QStringList values;
    QSqlQuery q(db);
    SqlDialect::streamRows(q);
    if (q.exec(sql))
        while (q.next())
            if (!q.value(0).isNull())
                values << q.value(0).toString();
    box->clear();
    box->addItems(values);
}

// A plain combo box is filled now instead. Otherwise the filler keeps its own copies of db and
// sql, and returns the exec failure as its status.
void fillOnOpen(QComboBox *box, const QSqlDatabase &db, const QString &sql)
{
    auto *lazy = qobject_cast<FillOnOpenComboBox *>(box);
    if (!lazy) {
        fill(box, db, sql);
        return;
    }
    lazy->setFiller([db, sql]() -> Result<QStringList> {
        QSqlQuery q(db);
        SqlDialect::streamRows(q);
        if (Status s = sql::exec(q, sql); !s)
            return s;
        QStringList values;
        while (q.next())
            if (!q.value(0).isNull())
                values << q.value(0).toString();
        return values;
    });
}

void addField(QBoxLayout *row, const QString &caption, QLineEdit *edit, QWidget *helper)
{
    auto *label = new QLabel(caption, edit->parentWidget());
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit);
    if (helper)
        row->addWidget(helper);
    row->addSpacing(8);
}

// Signals are blocked, so moving the pickers (for example to today − 30 and today) runs no
// connected handlers. The property marks fromEdit so the boxes are filled only once, and later
// calls keep what was typed.
void resetPickers(QDateEdit *from, QDateEdit *to, const QDate &today, QLineEdit *fromEdit, QLineEdit *toEdit)
{
    const QSignalBlocker a(from);
    const QSignalBlocker b(to);
    from->setDate(today.addDays(-30));
    to->setDate(today);
    const char *done = "rangePrefilled";
    if (fromEdit->property(done).toBool())
        return;
    fromEdit->setProperty(done, true);
    fromEdit->setText(ui::dateBoxText(from->date()));
    toEdit->setText(ui::dateBoxText(to->date()));
}

Status writeTitledXlsx(DataGrid &grid, const QString &title, const QString &path)
{
    QList<QVariantList> rows = gridexport::table(grid);
    // Two empty cells put the title in the third column of the first row, above the grid's own
    // rows.
    rows.prepend(QVariantList{QVariant(), QVariant(), title});
    return SheetWriter::writeXlsx(path, QStringLiteral("Sheet1"), rows);
}

void exportTitled(QWidget *parent, Messenger &messenger, DataGrid &grid, const QString &title)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("导出到 Excel 文件"),
                                                QDir(documents).filePath(title + QStringLiteral(".xlsx")),
                                                QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (path.isEmpty())
        return;
    // The check ignores case, so "账.XLSX" is kept as given.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    if (Status s = writeTitledXlsx(grid, title, path); !s) {
        messenger.error(s.error(), QStringLiteral("信息"));
        return;
    }
    // When no program opens the file, the path is shown instead.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        messenger.inform(QStringLiteral("资料已导出到文件：\n%1").arg(QDir::toNativeSeparators(path)));
}

QString gridPrintHtml(DataGrid &grid, const PrintHeading &heading)
{
    // Hidden columns and columns whose field the model lacks are left out of headers, rows and
    // footer alike, which keeps the three aligned.
    QList<const GridColumn *> columns;
    for (const GridColumn &c : grid.columns())
        if (!c.isHidden() && grid.modelColumn(c.field()) >= 0)
            columns << &c;
    QString html = QStringLiteral("<h2 align=center>%1</h2><h3 align=center>%2</h3>")
                       .arg(heading.company.toHtmlEscaped(), heading.title.toHtmlEscaped());
    if (!heading.asOf.isEmpty())
        html += QStringLiteral("<p align=right>%1</p>").arg(heading.asOf.toHtmlEscaped());
    html += QStringLiteral("<table border=1 cellspacing=0 cellpadding=3 width=100%><tr>");
    for (const GridColumn *c : columns) {
        QString title = c->title().isEmpty() ? c->field() : c->title();
        html += QStringLiteral("<th>%1</th>").arg(title.remove(QLatin1Char('|')).toHtmlEscaped());
    }
    html += QStringLiteral("</tr>");
    QAbstractItemModel *model = grid.model();
    // rowCount counts only fetched rows, so every row is fetched first or a lazily filled model
    // would print short.
    while (model && model->canFetchMore({}))
        model->fetchMore({});
    // Each cell as the grid shows it: an amount column prints its two decimals ("539.50", "0.00").
    auto cell = [](const QString &text, bool number, bool bold) {
        const QString shown =
            bold ? QStringLiteral("<b>%1</b>").arg(text.toHtmlEscaped()) : text.toHtmlEscaped();
        return number ? QStringLiteral("<td align=right>%1</td>").arg(shown)
                      : QStringLiteral("<td>%1</td>").arg(shown);
    };
    for (int r = 0; model && r < model->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (const GridColumn *c : columns) {
            const QModelIndex index = model->index(r, grid.modelColumn(c->field()));
            // A cell is right-aligned when its edit-role value is a number, whatever text the grid
            // shows.
            html += cell(grid.displayText(index), numbervalue::isNumber(index.data(Qt::EditRole)), false);
        }
        html += QStringLiteral("</tr>");
    }
    QString footer;
    bool anyFooter = false;
    // The footer row prints only if some column has footer text. Sum cells are right-aligned, and
    // every footer cell is bold.
    for (const GridColumn *c : columns) {
        const QString text = grid.footerText(c->field());
        anyFooter = anyFooter || !text.isEmpty();
        footer += cell(text, c->footer() == GridColumn::Footer::Sum, true);
    }
    if (anyFooter)
        html += QStringLiteral("<tr>") + footer + QStringLiteral("</tr>");
    html += QStringLiteral("</table>");
    return html;
}

void printGrid(QWidget *parent, DataGrid &grid, const PrintHeading &heading)
{
    QTextDocument doc;
    QFont f(QStringLiteral("AR PL UMing CN"));
    f.setPointSize(9);
    doc.setDefaultFont(f);
    doc.setHtml(gridPrintHtml(grid, heading));
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(heading.title);
    // The lambda holds doc by reference; this is valid because exec is modal and returns before
    // doc goes out of scope.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&doc](QPrinter *p) { doc.print(p); });
    preview.exec();
}

} // namespace filterwidgets
