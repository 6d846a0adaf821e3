#include "sqlutil.h"

#include <QSqlError>
#include <QSqlRecord>

namespace sql
{

Status exec(QSqlQuery &query, const QString &text, const Binds &binds)
{
    if (!query.prepare(text))
        return Status::failure(failure(QStringLiteral("准备数据库语句"), query.lastError().text()));
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        query.bindValue(it.key(), it.value());
    if (!query.exec())
        return Status::failure(failure(QStringLiteral("执行数据库语句"), query.lastError().text()));
    return Status::success();
}

Status run(const QSqlDatabase &db, const QString &text, const Binds &binds)
{
    QSqlQuery query(db);
    return exec(query, text, binds);
}

Result<QList<QVariantMap>> rows(const QSqlDatabase &db, const QString &text, const Binds &binds)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (Status s = exec(q, text, binds); !s)
        return s;
    QList<QVariantMap> out;
    while (q.next()) {
        const QSqlRecord r = q.record();
        QVariantMap row;
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i), r.value(i));
        out.append(row);
    }
    return out;
}

Result<QVariant> scalar(const QSqlDatabase &db, const QString &text, const Binds &binds)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (Status s = exec(query, text, binds); !s)
        return s;
    if (!query.next())
        return QVariant();
    return query.value(0);
}

double num(const QVariant &value)
{
    if (value.isNull())
        return 0.0;
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : 0.0;
}

QString failure(const QString &what, const QString &driverText)
{
    return QStringLiteral("%1时数据库出错：%2").arg(what, driverText.trimmed());
}

} // namespace sql
