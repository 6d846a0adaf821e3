/*
 * Tests how failures to connect to the database server are classified and worded. The first case
 * feeds server error text to serverfailure::kindOf and serverfailure::message, splits the message
 * back into user-facing text and details, and checks what Database's password checks read from it.
 * The second case runs only against a live test server. It opens databases as a freshly created
 * login role under several broken setups and checks that the error from Database::open names the
 * right problem.
 */
#include "store/database.h"
#include "store/serverfailure.h"
#include "support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace
{

// One fixed address is used for every message in the first case, and the expected texts name its
// user and database.
ServerAddress factory()
{
    ServerAddress a;
    a.user = "trfp";
    a.host = "192.168.1.10";
    a.port = 5432;
    a.database = "factory";
    return a;
}

} // namespace

class TestServerFailure : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void messageFromServerText_data();
    void messageFromServerText();
    void failuresOnTheServer_data();
    void failuresOnTheServer();
};

void TestServerFailure::messageFromServerText_data()
{
    QTest::addColumn<QString>("said");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("told");

    QTest::newRow("wrong password")
        << "connection to server at \"192.168.1.10\", port 5432 failed: FATAL:  password authentication "
           "failed for user \"trfp\"\nQPSQL: Unable to connect"
        << int(serverfailure::Kind::WrongPassword) << "密码不对";
    QTest::newRow("no password")
        << "connection to server at \"192.168.1.10\", port 5432 failed: fe_sendauth: no password supplied"
        << int(serverfailure::Kind::NoPassword) << "~/.pgpass";
    // The server text names a misspelled database, but the expected text names the address's own
    // database, so the message is built from the address rather than from the server's words.
    QTest::newRow("unknown database")
        << "connection to server at \"192.168.1.10\", port 5432 failed: FATAL:  database \"factroy\" does "
           "not exist"
        << int(serverfailure::Kind::UnknownDatabase) << "上没有数据库“factory”";
    QTest::newRow("unknown user") << "FATAL:  role \"trfp\" does not exist"
                                  << int(serverfailure::Kind::UnknownUser) << "没有数据库用户“trfp”";
    QTest::newRow("refused by pg_hba.conf")
        << "connection to server at \"192.168.1.10\", port 5432 failed: FATAL:  no pg_hba.conf entry for "
           "host "
           "\"192.168.1.23\", user \"trfp\", database \"factory\", no encryption"
        << int(serverfailure::Kind::Refused) << "pg_hba.conf";
    QTest::newRow("nothing listens")
        << "connection to server at \"192.168.1.10\", port 5432 failed: Connection refused\n\tIs the server "
           "running on that host and accepting TCP/IP connections?"
        << int(serverfailure::Kind::Unreachable) << "连接不上数据库服务器 192.168.1.10:5432";
    // An unresolvable host name falls under the same kind as a refused connection. Here the
    // expected text is a server setting name rather than the host and port.
    QTest::newRow("unknown host") << "could not translate host name \"factroy-server\" to address: Name or "
                                     "service not known"
                                  << int(serverfailure::Kind::Unreachable) << "listen_addresses";
    QTest::newRow("no right to connect")
        << "FATAL:  permission denied for database \"factory\"\nDETAIL:  User does not have CONNECT "
           "privilege."
        << int(serverfailure::Kind::NoRightToConnect) << "没有连接数据库“factory”的权限";
    // Any text not recognised is kind Other, whose text only has to contain the generic word 失败.
    QTest::newRow("anything else") << "FATAL:  sorry, too many clients already"
                                   << int(serverfailure::Kind::Other) << "失败";
}

// Every failure says in Chinese what went wrong and what to do; the server's words stay whole
// under 详细信息, and the password prompt learns from them whether to say the password was wrong.
void TestServerFailure::messageFromServerText()
{
    QFETCH(QString, said);
    QFETCH(int, kind);
    QFETCH(QString, told);
    QCOMPARE(int(serverfailure::kindOf(said)), kind);
    const QString message = serverfailure::message(serverfailure::Kind(kind), factory(), said);
    const auto parts = serverfailure::split(message);
    QVERIFY2(parts.text.contains(told), qPrintable(parts.text));
    // The server's own wording, recognised by markers such as FATAL and failed, must stay out of
    // the user-facing part.
    QVERIFY2(!parts.text.contains("FATAL") && !parts.text.contains("failed"), qPrintable(parts.text));
    // details must equal the server text trimmed, so split() hands back exactly what message() was
    // given, apart from surrounding whitespace.
    QCOMPARE(parts.details, said.trimmed());
    // The password checks see only the finished message, so the kind must be readable from it:
    // both password kinds need a password, but only WrongPassword counts as wrong.
    QCOMPARE(Database::needsPassword(message),
             kind == int(serverfailure::Kind::WrongPassword) || kind == int(serverfailure::Kind::NoPassword));
    QCOMPARE(Database::wrongPassword(message), kind == int(serverfailure::Kind::WrongPassword));
}

void TestServerFailure::failuresOnTheServer_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("told");
    QTest::newRow("unknown database") << "unknown database"
                                      << "上没有数据库“";
    QTest::newRow("no server there") << "no server"
                                     << "连接不上数据库服务器";
    QTest::newRow("no right to create") << "empty, no create"
                                        << "没有在其中建表的权限";
    QTest::newRow("no right to read") << "tables of another user"
                                      << "没有使用数据库";
}

// What a clerk meets on a real server: each case told by its own message, and nothing created
// where the user lacks the rights.
void TestServerFailure::failuresOnTheServer()
{
    QFETCH(QString, setup);
    QFETCH(QString, told);
    if (!TestDb::onServer())
        QSKIP("needs the test server");
    // The role name carries the process id so that runs sharing one server don't clash. It is
    // dropped first in case an earlier run left it behind.
    const QString clerk = QStringLiteral("trfp_clerk_%1").arg(QCoreApplication::applicationPid());
    QVERIFY(TestDb::asServerAdmin(QString(), QStringLiteral("DROP ROLE IF EXISTS %1").arg(clerk)).isValid());
    QVERIFY(TestDb::asServerAdmin(QString(), QStringLiteral("CREATE ROLE %1 LOGIN").arg(clerk)).isValid());
    ServerAddress address = TestDb::serverAddress();
    QString made;
    if (setup == "unknown database") {
        address.database = "no_such_factory";
    } else if (setup == "no server") {
        address.port = 1; // the test server's socket folder has no server on this port
    } else {
        // The argument is true only in the tables-of-another-user case. The created database's
        // name is kept in made so it can be dropped at the end.
        auto db = TestDb::createServerDatabase(setup == "tables of another user");
        QVERIFY2(db.ok(), qPrintable(db.error()));
        made = db.value().database;
        address.database = made;
        // Older servers let everyone create in public; this one is kept like a newer server.
        QVERIFY(TestDb::asServerAdmin(made, "REVOKE CREATE ON SCHEMA public FROM PUBLIC").isValid());
    }
    address.user = clerk;
    const Status s = Database::open(address, "clerk");
    QVERIFY(!s.ok());
    const auto parts = serverfailure::split(s.error());
    QVERIFY2(parts.text.contains(told), qPrintable(s.error()));
    QVERIFY2(!parts.details.isEmpty(), qPrintable(s.error()));
    if (setup == "tables of another user")
        QVERIFY2(parts.text.contains("属于用户“" + TestDb::serverAddress().user + "”"),
                 qPrintable(parts.text));
    // Read as the admin: the failed open must have left no table in public.
    if (setup == "empty, no create")
        QCOMPARE(
            TestDb::asServerAdmin(made, "SELECT count(*) FROM pg_tables WHERE schemaname = 'public'").toInt(),
            0);
    // made stays empty in the first two setups, because they point at no created database.
    if (!made.isEmpty())
        TestDb::dropServerDatabase(made);
    QVERIFY(TestDb::asServerAdmin(QString(), QStringLiteral("DROP ROLE %1").arg(clerk)).isValid());
}

QTEST_GUILESS_MAIN(TestServerFailure)
#include "tst_serverfailure.moc"
