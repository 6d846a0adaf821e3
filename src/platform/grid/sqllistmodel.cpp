#include "platform/grid/sqllistmodel.h"

#include "platform/core/systemerror.h"
#include "platform/sql/sqldialect.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

SqlListModel::SqlListModel(QSqlDatabase db, QObject *parent) : QSqlQueryModel(parent), m_db(std::move(db)) {}

Status SqlListModel::setQuery(const QString &sql, const QVariantMap &bindings)
{
    m_sql = sql;
    m_bindings = bindings;
    m_orderBy.clear();
    return run(sql);
}

Status SqlListModel::reload()
{
    if (m_orderBy.isEmpty())
        return run(m_sql);
    return run(QStringLiteral("SELECT * FROM (%1) sorted ORDER BY %2").arg(m_sql, m_orderBy));
}

void SqlListModel::clearQuery()
{
    m_sql.clear();
    m_bindings.clear();
    m_orderBy.clear();
    clear();
}

Status SqlListModel::run(const QString &sql)
{
    QSqlQuery q(m_db); // QSqlQueryModel needs a scrollable query
    bool ok = q.prepare(sql);
    if (ok) {
        for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
            const QString name =
                it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key();
            q.bindValue(name, it.value());
        }
        ok = q.exec();
    }
    if (!ok) {
        const QString message = QStringLiteral("查询失败：") + systemerror::told(q.lastError().text());
        clear();
        return Status::failure(message);
    }
    QSqlQueryModel::setQuery(std::move(q));
    return Status::success();
}

int SqlListModel::fieldIndex(const QString &field) const
{
    return record().indexOf(field);
}

QVariant SqlListModel::value(int row, const QString &field) const
{
    const int c = fieldIndex(field);
    if (c < 0)
        return {};
    return data(index(row, c), Qt::EditRole);
}

int SqlListModel::findRow(const QString &field, const QVariant &value)
{
    const int c = fieldIndex(field);
    if (c < 0)
        return -1;
    for (int r = 0;; ++r) {
        while (r >= rowCount() && canFetchMore())
            fetchMore();
        if (r >= rowCount())
            return -1;
        if (data(index(r, c), Qt::EditRole) == value)
            return r;
    }
}

void SqlListModel::sort(int column, Qt::SortOrder order)
{
    const QString field = record().fieldName(column);
    if (field.isEmpty() || m_sql.isEmpty())
        return;
    const QString previous = m_orderBy;
    // Empty values sort first going up and last going down, on either database.
    m_orderBy = SqlDialect::of(m_db).orderTerm(m_db.driver()->escapeIdentifier(field, QSqlDriver::FieldName),
                                               order == Qt::DescendingOrder);
    if (Status s = reload(); !s) {
        m_orderBy = previous;
        Q_EMIT readFailed(s.error());
    }
}
