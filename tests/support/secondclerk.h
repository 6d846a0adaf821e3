#pragma once

#include "store/appcontext.h"
#include "store/database.h"
#include "support/testdb.h"

#include <QUuid>

// Another clerk on the test's database: a program run of its own (its session) on a connection of
// its own, logged in as the test's account.
class SecondClerk
{
public:
    explicit SecondClerk(TestDb &t) : m_ctx(t.ctx())
    {
        m_opened = t.openAnother(Connection);
        m_ctx.connectionName = Connection;
        m_ctx.session = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    ~SecondClerk() { Database::close(Connection); }
    SecondClerk(const SecondClerk &) = delete;
    SecondClerk &operator=(const SecondClerk &) = delete;

    Status opened() const { return m_opened; }
    AppContext &ctx() { return m_ctx; }

private:
    static inline const QString Connection = QStringLiteral("second-clerk");
    AppContext m_ctx;
    Status m_opened = Status::success();
};
