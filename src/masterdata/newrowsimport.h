#pragma once

#include "platform/core/status.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <functional>

// The write half of a spreadsheet import: rows already checked go in, in one transaction, each
// only when its key is not stored yet. A key repeated in the rows goes in once, from its first
// row (the rows written before it are seen by the check). A failure keeps nothing.
namespace newrowsimport
{

struct Outcome {
    int added = 0;
    int skipped = 0; // rows whose key was already there (stored, or earlier in the rows)
};
// Told after each row: rows done, rows in all.
using Progress = std::function<void(int done, int total)>;

struct Statements {
    QString what;     // the action, for messages ("导入客户")
    QString exists;   // one row when the key is stored; binds :key
    QString insert;   // binds :f0, :f1, ... in the order of a row's values
    int keyIndex = 0; // which value of a row is the key
    int firstRow = 2; // the sheet row of the first value row, for messages
};

Result<Outcome> insert(QSqlDatabase db, const Statements &statements, const QList<QVariantList> &rows,
                       const Progress &progress);

// ":f0, :f1, ..." for `count` values.
QString marks(int count);

} // namespace newrowsimport
