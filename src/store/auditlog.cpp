/*
 * Writes rows into 操作日志, each with a time, a user, a kind text, a document and details. actorBinds
 * supplies the shared :at, :who and :kind bindings to both record and recordEach. recordEach
 * inserts one log row per row of a caller's SELECT. changes, valueText and numberTextSql build the
 * text that goes into the details.
 */
#include "store/auditlog.h"

#include "store/appcontext.h"
#include "store/sqlutil.h"

#include <QLocale>

namespace auditlog
{

namespace
{

// The time is stored as text at whole-second precision.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString Insert = QStringLiteral(
    "INSERT INTO 操作日志 (时间, 用户, 类别, 单据, 内容) VALUES (:at, :who, :kind, :doc, :details)");

QVariantMap actorBinds(const Actor &who, Kind kind)
{
    return {{QStringLiteral(":at"), who.at.toString(TimeFormat)},
            {QStringLiteral(":who"), who.user},
            {QStringLiteral(":kind"), kindText(kind)}};
}

} // namespace

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::NoteIssued:
        return QStringLiteral("开单");
    case Kind::NoteModified:
        return QStringLiteral("修改送货单");
    case Kind::NoteCopied:
        return QStringLiteral("复制送货单");
    case Kind::NoteVoided:
        return QStringLiteral("作废送货单");
    case Kind::NoteDeleted:
        return QStringLiteral("删除送货单");
    case Kind::NoteStatus:
        return QStringLiteral("改变状态");
    case Kind::NotePrinted:
        return QStringLiteral("打印送货单");
    case Kind::NoteReprinted:
        return QStringLiteral("补打送货单");
    case Kind::StockInPosted:
        return QStringLiteral("入库单过账");
    case Kind::StockInDeleted:
        return QStringLiteral("删除入库单");
    case Kind::OrderApproved:
        return QStringLiteral("订单审核");
    case Kind::OrderWithdrawn:
        return QStringLiteral("订单反审核");
    case Kind::ProductPrice:
        return QStringLiteral("产品价格");
    case Kind::CustomerPrice:
        return QStringLiteral("客户价格");
    case Kind::Account:
        return QStringLiteral("用户权限");
    case Kind::Backup:
        return QStringLiteral("数据备份");
    case Kind::Restore:
        return QStringLiteral("数据恢复");
    case Kind::WorkingListTakeover:
        return QStringLiteral("接手送货清单");
    }
    // A value outside the named cases gives an empty string.
    return QString();
}

QStringList kindTexts()
{
    QStringList out;
    // Walks every integer from NoteIssued to WorkingListTakeover, so the list follows the enum's
    // numeric order.
    for (int k = int(Kind::NoteIssued); k <= int(Kind::WorkingListTakeover); ++k)
        out << kindText(Kind(k));
    return out;
}

Actor actorOf(const AppContext &ctx)
{
    return {ctx.account.name, ctx.now()};
}

Status record(const QSqlDatabase &db, const Actor &who, Kind kind, const QString &document,
              const QString &details)
{
    QVariantMap binds = actorBinds(who, kind);
    binds.insert(QStringLiteral(":doc"), document);
    binds.insert(QStringLiteral(":details"), details);
    return sql::run(db, Insert, binds);
}

Status record(const AppContext &ctx, Kind kind, const QString &document, const QString &details)
{
    return record(ctx.db(), actorOf(ctx), kind, document, details);
}

Status recordEach(const QSqlDatabase &db, const Actor &who, Kind kind, const QString &select,
                  const QVariantMap &binds)
{
    QVariantMap all = binds;
    // The actor bindings are inserted last and overwrite any caller binding with the same name.
    all.insert(actorBinds(who, kind));
    // select is spliced in as subquery e and must yield the columns doc and details.
    return sql::run(db,
                    QStringLiteral("INSERT INTO 操作日志 (时间, 用户, 类别, 单据, 内容) "
                                   "SELECT :at, :who, :kind, e.doc, e.details FROM (%1) e")
                        .arg(select),
                    all);
}

Status recordTakeover(const AppContext &ctx, const QString &customer, const QString &fromUser)
{
    // The customer is the logged document; the details name the previous holder and the current
    // account.
    return record(ctx, Kind::WorkingListTakeover, customer,
                  QStringLiteral("送货清单: %1 → %2").arg(fromUser, ctx.account.name));
}

QString numberTextSql(const QString &expr)
{
    // Builds an SQL expression that prints whole numbers without a fraction: 3.0 gives "3", while
    // 2.5 falls to the plain text cast.
    return QStringLiteral("CASE WHEN %1 = CAST(%1 AS BIGINT) THEN CAST(CAST(%1 AS BIGINT) AS TEXT)"
                          " ELSE CAST(%1 AS TEXT) END")
        .arg(expr);
}

QString valueText(const QVariant &value)
{
    // Null and invalid values both give an empty string.
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // The C locale with 15 significant digits in 'g' form gives "12.5" for 12.5 and "3" for
        // 3.0.
        return QLocale::c().toString(value.toDouble(), 'g', 15);
    default:
        return value.toString();
    }
}

QString changes(const QVariantMap &before, const QVariantMap &after)
{
    QStringList parts;
    // Only the keys in `after` are compared, and a key absent from `before` reads as empty. For
    // example, before {a: 2} and after {a: 2.5, b: "x"} gives "a: 2 → 2.5；b:  → x".
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const QString old = valueText(before.value(it.key()));
        const QString now = valueText(it.value());
        if (old != now)
            parts << QStringLiteral("%1: %2 → %3").arg(it.key(), old, now);
    }
    return parts.join(QStringLiteral("；"));
}

} // namespace auditlog
