/*
 * Checks ServerAddress::parse against a table of connection URLs. Each accepted URL must give the
 * expected user, host, port and database, and each refused one must give an error containing a
 * given word. Each accepted address is also written back with url() and parsed again, and the
 * second parse must give the same URL and host.
 */
#include "store/serveraddress.h"

#include <QtTest>

class TestServerAddress : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
};

void TestServerAddress::parse_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    // For accepted rows this is the four fields joined with '|' in this order. For refused rows it
    // is only a substring the error must contain, so the rest of the wording may change.
    QTest::addColumn<QString>("parts"); // user|host|port|database, or a word of the refusal

    QTest::newRow("full") << "postgresql://trfp@192.168.1.10:5433/factory" << true
                          << "trfp|192.168.1.10|5433|factory";
    // When neither the URL nor a port parameter gives a port, the parsed port is expected to be
    // 5432.
    QTest::newRow("default port, short scheme") << "postgres://trfp@db/厂" << true << "trfp|db|5432|厂";
    QTest::newRow("socket folder encoded")
        << "postgresql://pg@%2Frun%2Fpostgresql/x" << true << "pg|/run/postgresql|5432|x";
    QTest::newRow("socket folder as parameter")
        << "postgresql://pg@:5444/x?host=/tmp/s" << true << "pg|/tmp/s|5444|x";
    QTest::newRow("password refused") << "postgresql://pg:secret@db/x" << false << "密码";
    QTest::newRow("password parameter refused") << "postgresql://pg@db/x?password=s" << false << "密码";
    QTest::newRow("no database") << "postgresql://pg@db/" << false << "数据库名";
    QTest::newRow("no user") << "postgresql://db:5432/x" << false << "用户名";
    QTest::newRow("bad port") << "postgresql://pg@db:99999/x" << false << "端口";
    QTest::newRow("port as parameter") << "postgresql://pg@db/x?port=6543" << true << "pg|db|6543|x";
    QTest::newRow("bad port parameter") << "postgresql://pg@db/x?port=abc" << false << "端口";
    QTest::newRow("other scheme") << "mysql://pg@db/x" << false << "无法识别";
}

void TestServerAddress::parse()
{
    QFETCH(QString, url);
    QFETCH(bool, ok);
    QFETCH(QString, parts);
    const auto a = ServerAddress::parse(url);
    QCOMPARE(a.ok(), ok);
    if (!ok) {
        QVERIFY2(a.error().contains(parts), qPrintable(a.error()));
        return;
    }
    const ServerAddress &v = a.value();
    QCOMPARE(QStringList({v.user, v.host, QString::number(v.port), v.database}).join('|'), parts);
    // What the settings keep reads back the same.
    const auto again = ServerAddress::parse(v.url());
    QVERIFY2(again.ok(), qPrintable(again.error()));
    QCOMPARE(again.value().url(), v.url());
    QCOMPARE(again.value().host, v.host);
}

QTEST_GUILESS_MAIN(TestServerAddress)
#include "tst_serveraddress.moc"
