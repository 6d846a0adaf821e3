/*
 * Reads a sheet's rows into lists of typed values, then writes the new ones in one transaction.
 * importSheet runs three steps in order: checkColumns, then readRows, then insert. readRows turns
 * each cell into a typed NULL, a string or a number, and stops at the first bad row. insert adds
 * each row whose key the exists query does not find and counts the rest as skipped. Every failure
 * inside insert returns through rolledBack with the action's name.
 */
#include "masterdata/newrowsimport.h"

#include "platform/core/numbertext.h"
#include "platform/sheet/sheet.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace newrowsimport
{

namespace
{

// Collects every missing column before failing, so one message names them all, joined by 、: a
// sheet lacking 长 and 宽 reports 长、宽.
Status checkColumns(const Sheet &sheet, const QList<Column> &columns)
{
    QStringList missing;
    for (const Column &column : columns)
        if (!sheet.hasColumn(column.name))
            missing << column.name;
    if (missing.isEmpty())
        return Status::success();
    return Status::failure(
        QStringLiteral("工作表“%1”缺少这些列：%2").arg(sheet.name, missing.join(QStringLiteral("、"))));
}

// Every row is checked before anything is written, so a bad row costs no half-done work.
Result<QList<QVariantList>> readRows(const Sheet &sheet, const SheetImport &import)
{
    const Statements &st = import.statements;
    QList<QVariantList> values;
    values.reserve(sheet.rows.size());
    for (int r = 0; r < sheet.rows.size(); ++r) {
        // r counts from the first value row. Adding firstRow gives the row number the user sees:
        // with firstRow 2, r = 0 is reported as 第2行.
        const int sheetRow = r + st.firstRow;
        QVariantList row;
        for (int c = 0; c < import.columns.size(); ++c) {
            const Column &column = import.columns.at(c);
            QString text = sheet.value(r, column.name).trimmed();
            // Only the key column goes through cleanKey, and the cleaning happens before the empty
            // check. So a key that cleans down to nothing is refused with noKey, just like a blank
            // cell.
            if (c == st.keyIndex) {
                if (import.cleanKey)
                    text = import.cleanKey(text);
                if (text.isEmpty())
                    return Status::failure(import.noKey.arg(sheetRow));
            }
            if (text.isEmpty()) {
                // An empty cell becomes a null QVariant of the column's type, Double for number
                // columns and String otherwise, so the NULL it binds is still typed.
                row << QVariant(QMetaType(column.number ? QMetaType::Double : QMetaType::QString));
                continue;
            }
            if (!column.number) {
                row << text;
                continue;
            }
            // The first text numbertext::parse cannot read ends the whole read. The message names
            // the sheet row, the column and the text, and nothing has been written yet.
            const std::optional<double> v = numbertext::parse(text);
            if (!v)
                return Status::failure(QStringLiteral("第%1行“%2”列的“%3”不是数字，整个文件没有导入。")
                                           .arg(sheetRow)
                                           .arg(column.name, text));
            row << *v;
        }
        values << row;
    }
    return values;
}

} // namespace

Result<Outcome> importSheet(QSqlDatabase db, const Sheet &sheet, const SheetImport &import,
                            const Progress &progress)
{
    if (Status s = checkColumns(sheet, import.columns); !s)
        return s;
    const Result<QList<QVariantList>> rows = readRows(sheet, import);
    if (!rows)
        return rows.status();
    return insert(std::move(db), import.statements, rows.value(), progress);
}

// Yields the placeholders that insert binds by position: marks(3) gives ":f0, :f1, :f2", and
// marks(0) gives an empty string.
QString marks(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral(":f%1").arg(i);
    return list.join(QStringLiteral(", "));
}

Result<Outcome> insert(QSqlDatabase db, const Statements &st, const QList<QVariantList> &rows,
                       const Progress &progress)
{
    Transaction tx(db);
    if (!tx.active())
        return rolledBack(st.what, Status::failure(tx.error()));
    // Both queries are prepared once and rebound for each row, so a bad statement fails before any
    // row is touched.
    QSqlQuery exists(db);
    QSqlQuery insert(db);
    if (!exists.prepare(st.exists))
        return rolledBack(st.what, Status::failure(sql::failure(st.what, exists.lastError().text())));
    if (!insert.prepare(st.insert))
        return rolledBack(st.what, Status::failure(sql::failure(st.what, insert.lastError().text())));
    Outcome outcome;
    const int total = int(rows.size());
    for (int r = 0; r < total; ++r) {
        const QVariantList &row = rows.at(r);
        exists.bindValue(QStringLiteral(":key"), row.at(st.keyIndex));
        if (!exists.exec())
            return rolledBack(st.what, Status::failure(sql::failure(st.what, exists.lastError().text())));
        // The key counts as stored when the exists query returns any row. The check runs in the
        // same transaction after earlier inserts, so a key repeated later in the rows is found
        // there and skipped.
        const bool found = exists.next();
        // Releases the exists query's result before the insert runs on the same connection.
        exists.finish();
        if (found) {
            ++outcome.skipped;
        } else {
            // Binds :f0 up to :f(n-1) from the row's values in order, so the insert statement's
            // placeholders must follow the order of the row's values.
            for (int i = 0; i < row.size(); ++i)
                insert.bindValue(QStringLiteral(":f%1").arg(i), row.at(i));
            if (!insert.exec())
                return rolledBack(st.what,
                                  Status::failure(sql::failure(QStringLiteral("第%1行").arg(r + st.firstRow),
                                                               insert.lastError().text())));
            ++outcome.added;
        }
        // Progress is reported after every row, added or skipped: the third of 10 rows reports (3,
        // 10).
        if (progress)
            progress(r + 1, total);
    }
    if (!tx.commit())
        return rolledBack(st.what, Status::failure(tx.error()));
    return outcome;
}

} // namespace newrowsimport
