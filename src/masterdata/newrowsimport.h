#pragma once

#include "platform/core/status.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>

struct Sheet;

// What the spreadsheet imports of new rows share: the sheet must have every column the import
// reads; every row is read and checked before anything is written; then the rows go in, in one
// transaction, each only when its key is not stored yet. A key repeated in the rows goes in once,
// from its first row (the rows written before it are seen by the check). A failure keeps nothing.
namespace newrowsimport
{

struct Outcome {
    int added = 0;
    int skipped = 0; // rows whose key was already there (stored, or earlier in the rows)
};
// Told after each row: rows done, rows in all.
using Progress = std::function<void(int done, int total)>;

// A sheet column an import reads. Its cell is trimmed; an empty cell stores NULL.
struct Column {
    QString name;
    bool number = false; // read as a number (full-width digits too); any other text refuses the file
};

struct Statements {
    QString what;     // the action, for messages ("导入客户")
    QString exists;   // one row when the key is stored; binds :key
    QString insert;   // binds :f0, :f1, ... in the order of a row's values
    int keyIndex = 0; // which value of a row is the key
    int firstRow = 2; // the sheet row of the first value row, for messages
};

// An import of a sheet: which columns become a row's values, in the order `insert` binds them,
// and how the key column is read.
struct SheetImport {
    QList<Column> columns;
    Statements statements; // keyIndex counts in `columns`
    QString noKey;         // refusal of a row without a key; %1 is the sheet row
    // The key as stored, from the cell's trimmed text; the text itself when unset.
    std::function<QString(const QString &)> cleanKey;
};

Result<Outcome> importSheet(QSqlDatabase db, const Sheet &sheet, const SheetImport &import,
                            const Progress &progress);

Result<Outcome> insert(QSqlDatabase db, const Statements &statements, const QList<QVariantList> &rows,
                       const Progress &progress);

// ":f0, :f1, ..." for `count` values.
QString marks(int count);

} // namespace newrowsimport
