/*
 * Puts stored screen captions on the widgets under a root. For each target listed in
 * ScreenCaptions::headers it finds the scope widget by object name, then either relabels a field's
 * label or retitles a grid column. Grid retitles are gathered per grid and set once for each grid
 * at the end. Last, the entry page's product grid has its known columns shown or hidden and
 * titled.
 */
#include "settings/applyscreencaptions.h"

#include "platform/grid/datagrid.h"
#include "platform/ui/fieldlabel.h"
#include "store/screencaptions.h"

#include <QLabel>
#include <QVariantMap>

namespace
{

// A label keeps the colon its layout gives it ("车牌：").
void setLabelText(QLabel &label, const QString &text)
{
    const QString current = label.text();
    QString suffix;
    // Keeps a trailing full-width or ASCII colon: e.g. label 车牌： with new text 车号 becomes 车号：.
    if (current.endsWith(QStringLiteral("：")) || current.endsWith(QLatin1Char(':')))
        suffix = current.right(1);
    label.setText(text + suffix);
}

void retitle(QList<GridColumn> &columns, const QString &field, const QString &title)
{
    for (GridColumn &c : columns)
        if (c.field() == field)
            c.title(title);
}

void applyProductGrid(const ScreenCaptions &captions, DataGrid &grid)
{
    // The titles the grid was built with come back when a new title is cleared.
    const char *standardKey = "standardTitles";
    // The grid's first titles are saved once, as a property on the grid itself, so later calls
    // fall back to those rather than to a title an earlier call set.
    QVariantMap standard = grid.property(standardKey).toMap();
    QList<GridColumn> columns = grid.columns();
    if (standard.isEmpty()) {
        for (const GridColumn &c : columns)
            standard.insert(c.field(), c.title());
        grid.setProperty(standardKey, standard);
    }
    for (GridColumn &c : columns) {
        bool known = false;
        // Only columns listed in productColumns are touched; the others keep their title and
        // visibility.
        for (const ScreenCaptions::ProductColumn &p : ScreenCaptions::productColumns())
            known = known || p.column == c.field();
        if (!known)
            continue;
        c.hidden(!captions.isShown(c.field()));
        const QString title = captions.title(c.field());
        // A blank or whitespace-only title falls back to the standard one.
        c.title(title.trimmed().isEmpty() ? standard.value(c.field()).toString() : title);
    }
    grid.setColumns(columns);
}

QWidget *scopeIn(QWidget &root, const QString &name)
{
    // The root counts as a scope when its own object name matches, so a window can pass itself as
    // the root.
    return root.objectName() == name ? &root : root.findChild<QWidget *>(name);
}

} // namespace

void applyScreenCaptions(const ScreenCaptions &captions, QWidget &root)
{
    QHash<DataGrid *, QList<GridColumn>> grids;
    for (const ScreenCaptions::Header &header : ScreenCaptions::headers()) {
        for (const ScreenCaptions::Target &target : header.targets) {
            const QString text = captions.textFor(header, target);
            QWidget *scope = scopeIn(root, target.scope);
            if (!scope)
                continue;
            if (target.kind == ScreenCaptions::Target::Kind::FieldLabel) {
                if (auto *field = scope->findChild<QWidget *>(target.widget))
                    if (QLabel *label = ui::labelFor(*field))
                        setLabelText(*label, text);
                continue;
            }
            auto *grid = scope->findChild<DataGrid *>(target.widget);
            if (!grid)
                continue;
            // Columns are copied once per grid, so several targets on one grid all edit the same
            // list before it is set.
            if (!grids.contains(grid))
                grids.insert(grid, grid->columns());
            retitle(grids[grid], target.field, text);
        }
    }
    for (auto it = grids.begin(); it != grids.end(); ++it)
        it.key()->setColumns(it.value());
    if (QWidget *entry = scopeIn(root, QStringLiteral("entryPage")))
        if (auto *lines = entry->findChild<DataGrid *>(QStringLiteral("hgrid")))
            applyProductGrid(captions, *lines);
}
