#include "store/transaction.h"

#include "platform/sql/sqldialect.h"
#include "store/liveconnection.h"
#include "store/sqlutil.h"

#include <QSqlError>
#include <QSqlQuery>

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db))
{
    const SqlDialect dialect = SqlDialect::of(m_db);
    if (dialect.isServer()) {
        (void)liveconnection::ensureAlive(m_db);
        m_active = m_db.transaction();
        // Nothing has been done yet: a connection found dead only now is made again and the
        // transaction begun on the new one.
        if (!m_active && liveconnection::isLost(m_db.driver()) && liveconnection::ensureAlive(m_db))
            m_active = m_db.transaction();
        if (m_active) {
            liveconnection::transactionBegun(m_db.connectionName());
        } else {
            m_sqlError = m_db.lastError();
            m_error = m_sqlError.text();
            m_lost = liveconnection::isLost(m_db.driver());
        }
        return;
    }
    // SQLite: the write lock is taken at the start, so that a counter read in here cannot be read
    // by another program before this one has advanced it; the driver's commit and rollback end
    // this transaction as their own.
    QSqlQuery begin(m_db);
    m_active = begin.exec(dialect.beginWrite());
    if (!m_active) {
        m_sqlError = begin.lastError();
        m_error = m_sqlError.text();
    }
}

Transaction::~Transaction()
{
    if (m_active) {
        m_db.rollback();
        ended();
    }
}

void Transaction::ended()
{
    m_active = false;
    if (!SqlDialect::of(m_db).isServer())
        return;
    liveconnection::transactionEnded(m_db.connectionName());
    // The next action of the clerk finds the connection made again.
    if (liveconnection::isLost(m_db.driver()))
        (void)liveconnection::ensureAlive(m_db);
}

bool Transaction::commit()
{
    if (!m_active) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("事务没有开始或已经结束。");
        return false;
    }
    if (!m_db.commit()) {
        m_sqlError = m_db.lastError();
        m_error = m_sqlError.text();
        m_lost = liveconnection::isLost(m_db.driver());
        m_db.rollback();
        ended();
        return false;
    }
    ended();
    return true;
}

Status Transaction::failure(const QString &what) const
{
    if (m_lost)
        return Status::failure(QStringLiteral("%1：%2").arg(what, liveconnection::lostMessage()));
    if (m_sqlError.isValid())
        return sql::failed(what, m_sqlError);
    return Status::failure(sql::failure(what, m_error));
}
