#include "testdb.h"

#include "database.h"
#include "sqlutil.h"

#include <QAtomicInt>
#include <QSqlQuery>
#include <QTest>

namespace
{
QAtomicInt counter;
}

TestDb::TestDb()
{
    m_now = QDateTime(QDate(2024, 3, 5), QTime(10, 0));
    m_ctx.connectionName = QStringLiteral("test%1").arg(counter.fetchAndAddRelaxed(1));
    m_ctx.dataDir = m_dir.path();
    m_ctx.setMessenger(m_messages);
    m_ctx.clock = [this] { return m_now; };
    m_ctx.account = {QStringLiteral("管理员"), QStringLiteral("管理")};
    const Status s = Database::open(path(), m_ctx.connectionName);
    m_ok = s.ok();
    m_error = s.error();
    if (!m_ok)
        QTest::qFail(qPrintable(QStringLiteral("test database: ") + m_error), __FILE__, __LINE__);
}

TestDb::~TestDb()
{
    Database::close(m_ctx.connectionName);
}

QString TestDb::path() const
{
    return m_dir.filePath(QString::fromLatin1(Database::FileName));
}

void TestDb::setNow(const QDateTime &now)
{
    m_now = now;
}

void TestDb::loginAs(const QString &name, const QString &right)
{
    m_ctx.account = {name, right};
}

bool TestDb::exec(const QString &text, const QVariantMap &binds)
{
    const Status s = sql::run(db(), text, binds);
    if (!s)
        QTest::qFail(qPrintable(text + QStringLiteral(": ") + s.error()), __FILE__, __LINE__);
    return s.ok();
}

QVariant TestDb::value(const QString &text, const QVariantMap &binds)
{
    auto r = sql::scalar(db(), text, binds);
    if (!r)
        QTest::qFail(qPrintable(text + QStringLiteral(": ") + r.error()), __FILE__, __LINE__);
    return r.ok() ? r.value() : QVariant();
}

int TestDb::count(const QString &table)
{
    return value(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt();
}
