#include "maintenance/servercopy.h"
#include "store/database.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QtTest>

namespace
{

// A server database with the schema and seed, as `--copy-to-server` opens it, closed again with
// the object.
struct ServerTarget {
    QString connection = QStringLiteral("copy-target");
    ServerAddress address;
    bool ok = false;

    ServerTarget()
    {
        auto a = TestDb::createServerDatabase(false);
        if (!a)
            return;
        address = a.value();
        ok = Database::open(address, connection).ok();
    }
    ~ServerTarget()
    {
        Database::close(connection);
        TestDb::dropServerDatabase(address.database);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }
    QVariant value(const QString &text) const
    {
        QSqlQuery q(db());
        return q.exec(text) && q.next() ? q.value(0) : QVariant();
    }
};

} // namespace

class TestServerCopy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void roundTrip();
    void valuesComeOverExactly();
    void refusesServerWithData();
    void badValueCopiesNothing();
};

void TestServerCopy::init()
{
    // The copy reads an SQLite file: it runs in the file run of the suite, on the server it names.
    if (TestDb::onServer())
        QSKIP("runs once, from the file run");
    if (qEnvironmentVariableIsEmpty("TRFP_TEST_SERVER"))
        QSKIP("no PostgreSQL test server");
}

void TestServerCopy::roundTrip()
{
    TestDb t;
    const QByteArray picture("\x89PNG\r\n\x1a\n\0\xff\x01binary", 18);
    build::customer(t.db(), "老客户");
    build::product(t.db(), "P1", {{"库存", 12.5}, {"商品图标", picture}, {"售价", QString()}});
    build::note(t.db(), "2024030001", {{"总金额", 300.0}, {"备注", "第一张"}});
    build::noteLine(t.db(), "2024030001", 1, {{"商品编号", "P1"}, {"数量", 5.0}});
    build::noteLine(t.db(), "2024030001", 2, {{"数量", 8.0}, {"金额", 200.0}});
    QVERIFY(
        t.exec("UPDATE bbmc SET bc = :bc WHERE 报表名称 = '送货单'", {{":bc", QByteArray("own template")}}));
    QVERIFY(t.exec("INSERT INTO usertable (用户, 权限) VALUES ('李四', '操作')"));
    QVERIFY(t.exec("UPDATE djno SET 送货单号 = 17"));
    QVERIFY(
        t.exec("INSERT INTO bktime (bk_time, bk_path) VALUES ('2024-03-01 18:00:00', 'D:/旧电脑/数据备份')"));
    ServerTarget server;
    QVERIFY(server.ok);
    const QString indexes("SELECT string_agg(indexdef, ';' ORDER BY indexname) FROM pg_indexes "
                          "WHERE tablename IN ('shd', 'shdsp', 'sp')");
    const QString indexesBefore = server.value(indexes).toString();

    QStringList told;
    auto copied =
        servercopy::copy(t.db(), server.db(), [&](const servercopy::TableCount &c) { told << c.table; });
    QVERIFY2(copied.ok(), qPrintable(copied.error()));
    QCOMPARE(told.size(), copied.value().size());
    for (const auto &c : copied.value())
        QCOMPARE(
            server.value(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(c.table.toLower())).toLongLong(),
            qint64(t.count(c.table)));
    QVERIFY(told.contains("shd") && told.contains("bbmc") && told.contains("ZLMC"));
    QVERIFY(!told.contains("shd_fts") && !told.contains("schema_version"));
    // The file's last backup was of the file, in a folder of the old computer: the server starts
    // without a backup record of its own.
    QVERIFY(!told.contains("bktime"));
    // The indexes set aside while the rows went in are built again as they were.
    QCOMPARE(server.value(indexes).toString(), indexesBefore);
    QCOMPARE(server.value("SELECT COUNT(*) FROM bktime").toInt(), 0);

    QCOMPARE(server.value("SELECT bc FROM bbmc WHERE 报表名称 = '送货单'").toByteArray(),
             QByteArray("own template"));
    QCOMPARE(server.value("SELECT 商品图标 FROM sp WHERE 商品编号 = 'P1'").toByteArray(), picture);
    QVERIFY(server.value("SELECT 售价 FROM sp WHERE 商品编号 = 'P1'")
                .isNull()); // an empty text in a number column
    QCOMPARE(server.value("SELECT 备注 || '|' || 总金额 FROM shd").toString(), QString("第一张|300"));
    QCOMPARE(server.value("SELECT rowid FROM shd").toLongLong(),
             t.value("SELECT rowid FROM shd").toLongLong());
    QCOMPARE(server.value("SELECT 送货单号 FROM djno").toInt(), 17);
    QCOMPARE(server.value("SELECT COUNT(*) FROM usertable").toInt(), t.count("usertable"));
    // New rows on the server take ids after the copied ones.
    const qint64 lastUser = t.value("SELECT MAX(id) FROM usertable").toLongLong();
    QSqlQuery add(server.db());
    QVERIFY(add.exec("INSERT INTO usertable (用户) VALUES ('王五') RETURNING id"));
    QVERIFY(add.next());
    QVERIFY(add.value(0).toLongLong() > lastUser);
}

// The rows go to the server as COPY text, where a tab ends a field, a line break a row, a
// backslash starts an escape and \N stands for null: such characters in the data, a null beside an
// empty text, bytes and doubles must arrive as they were.
void TestServerCopy::valuesComeOverExactly()
{
    TestDb t;
    const QList<QVariant> remarks{QString("列\t之间"),
                                  QString("两\n行"),
                                  QString("回车\r\n换行"),
                                  QString(R"(C:\新建\N\t)"),
                                  QString(R"(\N)"),
                                  QString(R"(\x41)"),
                                  QString(""),
                                  QVariant(),
                                  QString("末尾\\")};
    const QList<QVariant> amounts{0.1 + 0.2, 1e-300,    -2.5e17, 123456789.12345679, 0.0, QVariant(),
                                  5e-324,    1.0 / 3.0, 42.0};
    for (int i = 0; i < remarks.size(); ++i)
        build::note(t.db(), QString("N%1").arg(i), {{"备注", remarks.at(i)}, {"总金额", amounts.at(i)}});
    const QByteArray bytes("\\\t\n\r\0\xff\\N", 9);
    build::product(t.db(), "P1", {{"商品图标", bytes}});
    ServerTarget server;
    QVERIFY(server.ok);

    auto copied = servercopy::copy(t.db(), server.db());
    QVERIFY2(copied.ok(), qPrintable(copied.error()));
    QSqlQuery q(server.db());
    QVERIFY(q.exec("SELECT 备注, 总金额 FROM shd ORDER BY rowid"));
    for (int i = 0; i < remarks.size(); ++i) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).isNull(), remarks.at(i).isNull());
        QCOMPARE(q.value(0).toString(), remarks.at(i).toString());
        QCOMPARE(q.value(1).isNull(), amounts.at(i).isNull());
        // Exactly, not QCOMPARE's fuzzy match of doubles.
        QCOMPARE(QByteArray::number(q.value(1).toDouble(), 'g', 17),
                 QByteArray::number(amounts.at(i).toDouble(), 'g', 17));
    }
    QVERIFY(!q.next());
    QCOMPARE(server.value("SELECT 商品图标 FROM sp WHERE 商品编号 = 'P1'").toByteArray(), bytes);
}

void TestServerCopy::refusesServerWithData()
{
    TestDb t;
    build::note(t.db(), "N1");
    ServerTarget server;
    QVERIFY(server.ok);
    QVERIFY(servercopy::copy(t.db(), server.db()).ok());
    build::note(t.db(), "N2");

    auto again = servercopy::copy(t.db(), server.db());
    QVERIFY(!again.ok());
    QVERIFY2(again.error().contains("已经有资料") && again.error().contains("shd"),
             qPrintable(again.error()));
    QCOMPARE(server.value("SELECT string_agg(送货单号, ',') FROM shd").toString(), QString("N1"));
}

void TestServerCopy::badValueCopiesNothing()
{
    TestDb t;
    build::note(t.db(), "N1");
    build::product(t.db(), "P1", {{"库存", "十二"}});
    ServerTarget server;
    QVERIFY(server.ok);
    const int seededUsers = server.value("SELECT COUNT(*) FROM usertable").toInt();

    auto copied = servercopy::copy(t.db(), server.db());
    QVERIFY(!copied.ok());
    QVERIFY2(copied.error().contains("“十二”不是数字") && copied.error().contains("库存"),
             qPrintable(copied.error()));
    QCOMPARE(server.value("SELECT COUNT(*) FROM shd").toInt(), 0);
    QCOMPARE(server.value("SELECT COUNT(*) FROM usertable").toInt(), seededUsers);
}

QTEST_GUILESS_MAIN(TestServerCopy)
#include "tst_servercopy.moc"
