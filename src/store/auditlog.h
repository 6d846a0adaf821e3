#pragma once

#include "platform/core/status.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class AppContext;

// The operation log (操作日志): one row for every change that matters to money or stock. Each
// service writes its row inside the transaction of the change, so a change is never kept without
// its row, nor a row without its change.
namespace auditlog
{

enum class Kind {
    NoteIssued,
    NoteModified,
    NoteCopied,
    NoteVoided,
    NoteDeleted,
    NoteStatus,
    NotePrinted,
    NoteReprinted,
    StockInPosted,
    StockInDeleted,
    OrderApproved,
    OrderWithdrawn,
    ProductPrice,
    CustomerPrice,
    Account,
    Backup,
    Restore,
    WorkingListTakeover,
};

// The text stored in 类别 and shown in the window's kind filter.
QString kindText(Kind kind);
QStringList kindTexts();

// Who made the change and when.
struct Actor {
    QString user;
    QDateTime at;
};
Actor actorOf(const AppContext &ctx);

// Writes one row. `document` names what was changed (a note, order or stock-in number, a product
// code, a customer, an account); `details` what changed from what to what.
Status record(const QSqlDatabase &db, const Actor &who, Kind kind, const QString &document,
              const QString &details);
Status record(const AppContext &ctx, Kind kind, const QString &document, const QString &details);

// One row per row of `select`, which hands back two text columns, the document and the details:
// a batch of notes is logged by one statement, however many notes it takes.
Status recordEach(const QSqlDatabase &db, const Actor &who, Kind kind, const QString &select,
                  const QVariantMap &binds = {});

// A working list taken over from another clerk: `customer` is the customer whose list it is,
// `fromUser` the clerk who held it. Called inside the transaction that hands the list over.
Status recordTakeover(const AppContext &ctx, const QString &customer, const QString &fromUser);

// "栏: 旧 → 新" for every column of `after` whose value differs from `before`, joined by "；";
// empty when nothing changed.
QString changes(const QVariantMap &before, const QVariantMap &after);
// A stored value as the log writes it: empty for NULL, numbers without trailing zeros.
QString valueText(const QVariant &value);
// SQL for the text of the number `expr` as valueText writes it, on either database: whole numbers
// without ".0" (SQLite's CAST writes 30.0 where the server writes 30); NULL stays NULL.
QString numberTextSql(const QString &expr);

} // namespace auditlog
