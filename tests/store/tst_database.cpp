/*
 * Tests Database::open and the schema it creates or upgrades, on a temporary file or on a server
 * as TestDb decides. Data-driven rows list the columns each table must have; other tests check the
 * seed rows, pick-list order, the FatherId default and the dd view. open must refuse unusable
 * files and connection names already in use, with a message naming the file, and leave the file's
 * bytes unchanged. Upgrades from version 1 are checked on a fixture file and on a server database
 * built by hand. A failing step must leave the file exactly as it was, and steps run again after
 * schema_version is set back must do no harm.
 */
#include "platform/sql/sqldialect.h"
#include "store/database.h"
#include "store/optionlists.h"
#include "store/schemascript.h"
#include "store/settingsrecord.h"
#include "support/testdb.h"

#include <QFile>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

class TestDatabase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void schemaHasColumns_data();
    void schemaHasColumns();
    void seedMakesProgramUsable();
    void fatherIdDefaultsToZero();
    void pickListsAreOrderedWithoutEmptyNames();
    void orderViewJoinsCustomer();
    void reopenKeepsData();
    void refusesUnusableFiles_data();
    void refusesUnusableFiles();
    void connectionInUseIsKept_data();
    void connectionInUseIsKept();
    void scriptsRunWhole();
    void versionOneFileIsUpgraded();
    void versionOneServerDatabaseIsUpgraded();
    void failedStepLeavesFileAsItWas_data();
    void failedStepLeavesFileAsItWas();
    void stepRunAgainDoesNoHarm();
    void pickedLinesGetTheirOrderLine();
};

namespace
{

// An unreadable or missing file gives an empty array, so comparing with empty content also passes
// when the file was never made.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A writable copy of the version-1 file kept with the tests.
QString copyVersionOneFile(const QTemporaryDir &dir)
{
    // QFile::copy does not overwrite an existing file; an empty return tells the caller the copy
    // failed.
    const QString path = dir.filePath(QStringLiteral("trfp.db"));
    if (!QFile::copy(QStringLiteral(":/fixtures/trfp_v1.db"), path))
        return {};
    // A file copied out of Qt resources keeps their read-only mode, so it is made owner-writable
    // before open upgrades it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// Runs statements on a file through a bare connection, as another program would.
void runBare(const QString &path, const QStringList &statements)
{
    {
        // The connection lives in an inner block so every QSqlDatabase handle is gone before
        // removeDatabase drops the name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            QVERIFY2(q.exec(s), qPrintable(s));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
}

// Notes that the trigram index over shd finds for `text`.
QStringList indexed(const QSqlDatabase &db, const QString &text)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 送货单号 FROM shd WHERE rowid IN "
                             "(SELECT rowid FROM shd_fts WHERE shd_fts MATCH :t) ORDER BY 送货单号"));
    // The text is wrapped in double quotes so MATCH takes it as one phrase, not as query syntax.
    q.bindValue(QStringLiteral(":t"), QString(QLatin1Char('"') + text + QLatin1Char('"')));
    QStringList out;
    if (!q.exec())
        QTest::qFail(qPrintable(q.lastError().text()), __FILE__, __LINE__);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

// Each row names a table and its space-separated columns; extra columns in the table are allowed,
// because only containment is checked.
void TestDatabase::schemaHasColumns_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    QTest::newRow("cust")
        << "cust"
        << "psid FatherId 客户编号 客户简称 客户名称 送货地址 联系人 联系电话 手机 传真 QQ MSN EMAIL 备注 "
           "参数1 参数2 选择 送货车牌 开票方式 发货方式 收款方式 业务员 订单号码 已收金额 欠款金额";
    QTest::newRow("cust_sp")
        << "cust_sp"
        << "id psid 客户名称 商品编号 名称 规格型号 产地 单位 类别 数量 售价 折扣 金额 长 宽 高 参数1 参数2 "
           "面积 平方价 单位数量 散数 散数单位 散数单价 税率 含税单价 税额 条码 采购单号 单据编号 备注 "
           "其它1 其它2 其它3 订单行号";
    QTest::newRow("shdsp")
        << "shdsp"
        << "id 送货单号 客户名称 商品编号 名称 规格型号 产地 单位 类别 数量 售价 折扣 金额 长 宽 高 参数1 "
           "参数2 面积 平方价 单位数量 散数 散数单位 散数单价 税率 含税单价 税额 条码 采购单号 备注 其它1 "
           "其它2 其它3 单据编号 订单行号";
    QTest::newRow("shd")
        << "shd"
        << "送货单号 日期 日期2 客户名称 客户编号 送货地址 联系电话 手机 联系人 送货车牌 开票方式 发货方式 "
           "收款方式 业务员 订单号码 备注 录入人员 录入时间 开单人员 总金额 大写金额 已收金额 欠款金额 "
           "预存金额 "
           "状态 签回人员 签回时间 选择 采购单号 其它1 其它2 其它3";
    QTest::newRow("sp") << "sp"
                        << "编号 商品编号 名称 规格型号 单位 类别 产地 售价 纸板单价 进价 折扣 含税单价 "
                           "单位数量 长 宽 高 参数1 "
                           "参数2 库存 库存下限 库存上限 拼音码 五笔码 客户名称 选择 商品图标";
    QTest::newRow("khdj") << "khdj"
                          << "商品编号 客户编号 客户名称 客户价格 备注";
    QTest::newRow("khsp") << "khsp"
                          << "选择 商品编号 名称 规格型号 单位 产地 类别 备注 客户名称 售价";
    QTest::newRow("xzcp")
        << "xzcp"
        << "选择 商品编号 名称 规格型号 单位 备注 客户名称 类别 产地 拼音码 五笔码 售价 纸板单价 长 宽 高 "
           "参数1 参数2 单位数量";
    QTest::newRow("gysdj") << "gysdj"
                           << "商品编号 供应商编号 供应商名称 备注 供应商价格";
    QTest::newRow("xzjhcp") << "xzjhcp"
                            << "选择 商品编号 名称 规格型号 单位 供应商名称 备注 进价";
    QTest::newRow("gys") << "gys"
                         << "编号 名称 地址 电话 手机 传真 EMAIL QQ MSN 选择";
    QTest::newRow("djno") << "djno"
                          << "送货单号 送货单日期 订单单号 订单日期 采购单号 采购单日期 进仓单号 进仓单日期";
    QTest::newRow("ddM") << "ddM"
                         << "单据编号 日期 客户名称 仓库名称 工号 审核 状态";
    QTest::newRow("ddd")
        << "ddd"
        << "ID 单据编号 订单日期 送货日期 合同货号 商品编号 名称 纸质 规格型号 类别 纸箱类别 产地 单位 数量 "
           "送货数量 剩余数量 长 宽 高 平方价 售价 折扣 金额 进价 备注 选择";
    QTest::newRow("cgM") << "cgM"
                         << "单据编号 日期 供应商 仓库名称 工号 状态 客户名称";
    QTest::newRow("purM") << "purM"
                          << "单据编号 日期 供应商 仓库名称 工号 状态";
    QTest::newRow("cgd") << "cgd"
                         << "ID 单据编号 商品编号 名称 规格型号 类别 产地 单位 数量 折扣 金额 进价 备注";
    QTest::newRow("purd") << "purd"
                          << "ID 单据编号 商品编号 名称 规格型号 类别 产地 单位 数量 折扣 金额 进价 备注";
    QTest::newRow("销货单位")
        << "销货单位"
        << "中文名称 英文名称 中文简称 单位名称 公司地址 公司电话 公司传真 公司网址 公司邮箱 手机 qq 联系人 "
           "经营范围 地址电话 开户行及帐号 纳税人识别号 公司图标 开单人 送货人 送货单备注 打印用户名 "
           "月天格式 "
           "自定格式 默认格式 小数位数 是否删除 是否追加 是否追加进货商品 是否更新价格 是否提示扣库存 "
           "是否打印标志 是否显示客户 是否按客户 不显示单价 标准主题 更换背景";
    QTest::newRow("zllb") << "zllb"
                          << "zid 资料类别";
    QTest::newRow("ZLMC") << "ZLMC"
                          << "ZID 名称";
    QTest::newRow("gs")
        << "gs"
        << "编号 纸箱类别 A1 A2 A3 A4 A5 A6 A7 A8 A9 A10 A11 A12 A13 A14 A15 A16 A17 A18 A19 A20 A21 A22 "
           "A23 A24 A25 A26 A27 A28 A29 A30 A31";
    QTest::newRow("bbmc") << "bbmc"
                          << "编号 报表名称 排序 bc";
    QTest::newRow("setlm")
        << "setlm"
        << "采购单号 采购单号s 商品编号 商品编号s 名称 名称s 规格型号 规格型号s 产地 产地s 单位 单位s 数量 "
           "数量s 售价 售价s 散数 散数s 散数单价 散数单价s 折扣 折扣s 税率 税率s 含税单价 含税单价s 税额 "
           "税额s "
           "金额 金额s 类别 类别s 备注 备注s 客户编号 发货方式 送货车牌 收款方式 送货地址 联系电话 手机 "
           "联系人 "
           "开单人员 业务员 订单号码 客户备注";
    QTest::newRow("tjdylm")
        << "tjdylm"
        << "日期 月份 送货单号 客户名称 送货车牌 业务员 状态 采购单号 商品编号 名称 规格型号 类别 单位 数量 "
           "单价 折扣 金额 备注";
    QTest::newRow("usertable") << "usertable"
                               << "用户 密码 职务 权限 提示";
    QTest::newRow("bktime") << "bktime"
                            << "bk_time bk_path";
    QTest::newRow("zp")
        << "zp"
        << "编号 银行名称 存根银行 付款行名称 出票人帐号 收款人 用途 单位主管 会计 币别 金额大写 附加信息1 "
           "附加信息2 附加信息3 日期年大 日期月大 日期日大 日期年小 日期月小 日期日小 金额小写";
    QTest::newRow("title")
        << "title"
        << "cid 发票号码 购货单位名称 购货单位地址 购货单位银行 购货纳税人识别号 小写金额 大写金额 是否收款";
    QTest::newRow("detail")
        << "detail"
        << "id cid 货物应税名称 规格型号 单位 数量 单价 税率 其它4 其它5 其它6 金额 税额 其它1 其它2 其它3";
    QTest::newRow("购货单位") << "购货单位"
                              << "单位名称";
    // These six tables are only checked for an id column.
    for (const char *t : {"fpset1", "fpset2", "fpset3", "fpdz", "rjgn", "gnmc"})
        QTest::newRow(t) << t << "id";
}

void TestDatabase::schemaHasColumns()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    const QSqlRecord rec = SqlDialect::tableRecord(t.db(), table);
    // An empty record means the table is missing, and the failure names it.
    QVERIFY2(!rec.isEmpty(), qPrintable(table));
    // SkipEmptyParts keeps a stray double or trailing space from turning into an empty column
    // name.
    for (const QString &c : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        QVERIFY2(rec.contains(c), qPrintable(table + QLatin1Char('.') + c));
}

void TestDatabase::seedMakesProgramUsable()
{
    TestDb t;
    QVERIFY(t.ok());
    // The seed makes a single user with the 管理 right and an empty password.
    QCOMPARE(t.value("SELECT 权限 FROM usertable").toString(), QStringLiteral("管理"));
    QCOMPARE(t.value("SELECT 密码 FROM usertable").toString(), QString());
    const SettingsRecord s = SettingsRecord::load(t.db());
    QVERIFY(s.isValid());
    QCOMPARE(s.numberingRule(), QStringLiteral("每月从1开始"));
    QCOMPARE(s.priceDecimals(), 2);
    // Fixed seed counts: one row each in djno, setlm and tjdylm, and two in gs.
    QCOMPARE(t.count("djno"), 1);
    QCOMPARE(t.count("setlm"), 1);
    QCOMPARE(t.count("tjdylm"), 1);
    QCOMPARE(t.count("gs"), 2);
    // Each of these list names must have at least one entry in ZLMC, joined through zllb.zid.
    for (const char *list :
         {"件数", "送货车牌", "开票方式", "发货方式", "付款方式", "业务员", "单位", "纸质", "仓库"})
        QVERIFY2(t.value("SELECT COUNT(*) FROM zllb JOIN ZLMC ON zllb.zid = ZLMC.ZID WHERE 资料类别 = :c",
                         {{":c", QString::fromUtf8(list)}})
                         .toInt() > 0,
                 list);
}

void TestDatabase::pickListsAreOrderedWithoutEmptyNames()
{
    TestDb t;
    const QVariant zid = t.value("SELECT zid FROM zllb WHERE 资料类别 = '单位'");
    // One empty name, one of spaces only and AA are added to the 单位 list; pickList must drop the
    // first two.
    QVERIFY(t.exec("INSERT INTO ZLMC (ZID, 名称) VALUES (:z, ''), (:z, '  '), (:z, 'AA')", {{":z", zid}}));
    const QStringList list = optionlists::pickList(t.db(), "单位");
    QVERIFY(!list.contains("") && !list.contains("  "));
    QCOMPARE(list.first(), QStringLiteral("AA"));
    QStringList sorted = list;
    // std::sort on QString uses its own ordering, so the list must already be in that order.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(list, sorted);
    // values called with false still returns the empty name, so the blank filtering belongs to
    // pickList.
    QVERIFY(optionlists::values(t.db(), "单位", false).contains(""));
}

void TestDatabase::fatherIdDefaultsToZero()
{
    TestDb t;
    QVERIFY(t.exec("INSERT INTO cust (客户名称) VALUES ('导入客户')"));
    QCOMPARE(t.value("SELECT FatherId FROM cust WHERE 客户名称 = '导入客户'").toInt(), 0);
    // isNull is checked apart from toInt, since a NULL would also convert to 0.
    QVERIFY(!t.value("SELECT FatherId FROM cust WHERE 客户名称 = '导入客户'").isNull());
}

void TestDatabase::orderViewJoinsCustomer()
{
    TestDb t;
    QVERIFY(t.exec("INSERT INTO ddM (单据编号, 客户名称) VALUES ('DD1', '甲公司')"));
    QVERIFY(t.exec("INSERT INTO ddd (单据编号, 商品编号, 数量, 选择) VALUES ('DD1', 'P1', 5, 1)"));
    // ddd has no 客户名称 column, so the name must come from ddM through the view's join on 单据编号.
    QCOMPARE(t.value("SELECT 客户名称 FROM dd WHERE 商品编号 = 'P1'").toString(), QStringLiteral("甲公司"));
    QVERIFY(t.value("SELECT COUNT(*) FROM dd WHERE 选择 = 1 AND 数量 = 5 AND 单据编号 = 'DD1'").toInt() == 1);
}

void TestDatabase::reopenKeepsData()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("trfp.db");
    // open creates the missing file together with its schema and seed.
    QVERIFY(Database::open(path, "a").ok());
    {
        QSqlQuery q(QSqlDatabase::database("a"));
        QVERIFY(q.exec("INSERT INTO cust (客户名称) VALUES ('留存客户')"));
    }
    Database::close("a");
    QVERIFY(Database::open(path, "b").ok());
    {
        QSqlQuery q(QSqlDatabase::database("b"));
        QVERIFY(q.exec("SELECT COUNT(*) FROM cust WHERE 客户名称 = '留存客户'") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(q.exec("SELECT COUNT(*) FROM usertable") && q.next());
        // The check reads through a second connection name, so the data came from the file, not
        // from the first connection.
        QCOMPARE(q.value(0).toInt(), 1); // the seed runs only once
    }
    Database::close("b");
}

void TestDatabase::refusesUnusableFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::newRow("text file") << QByteArray("this is not a database")
                               << QStringLiteral("不是本程序的数据库文件");
    // The damaged file begins with the SQLite header and continues with bytes that do not form a
    // valid database.
    QTest::newRow("damaged") << QByteArray("SQLite format 3\0", 16) + QByteArray(200, '\x7f')
                             << QStringLiteral("已损坏");
    // Empty content selects the newer-version case: a proper file is made, then its version is set
    // one past knownVersion.
    QTest::newRow("newer version") << QByteArray() << QStringLiteral("较新版本");
}

void TestDatabase::refusesUnusableFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("trfp.db");
    if (content.isEmpty()) {
        QVERIFY(Database::open(path, "n").ok());
        {
            QSqlQuery q(QSqlDatabase::database("n"));
            QVERIFY(q.exec(
                QStringLiteral("UPDATE schema_version SET version = %1").arg(Database::knownVersion() + 1)));
        }
        Database::close("n");
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The bytes are read before the failing open so the test can show the open wrote nothing.
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const Status s = Database::open(path, "x");
    QVERIFY(!s.ok());
    QVERIFY2(s.error().contains(expected), qPrintable(s.error()));
    QVERIFY2(s.error().contains("trfp.db"), qPrintable(s.error()));
    // The refused open must leave no connection registered under x.
    QVERIFY(!QSqlDatabase::contains("x"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestDatabase::connectionInUseIsKept_data()
{
    QTest::addColumn<QByteArray>("content");
    // Empty content means the other path does not exist at all.
    QTest::newRow("another database") << QByteArray();
    QTest::newRow("not a database") << QByteArray("this is not a database");
}

void TestDatabase::connectionInUseIsKept()
{
    QFETCH(QByteArray, content);
    TestDb t;
    QVERIFY(t.exec("INSERT INTO cust (客户名称) VALUES ('在用客户')"));
    QTemporaryDir dir;
    const QString other = dir.filePath("trfp.db");
    if (!content.isEmpty()) {
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Opening another path under the connection name TestDb already uses must fail and leave that
    // connection as it is.
    const Status s = Database::open(other, t.ctx().connectionName);
    QVERIFY(!s.ok());
    QVERIFY2(s.error().contains("已经打开"), qPrintable(s.error()));
    QVERIFY2(s.error().contains(QDir::toNativeSeparators(other)), qPrintable(s.error()));
    // The connection in use still reads its own file.
    QVERIFY(t.db().isOpen());
    if (TestDb::onServer()) {
        // On a server, databaseName is the database part of the address parsed from TestDb's path.
        QCOMPARE(t.db().databaseName(), ServerAddress::parse(t.path()).value().database);
        // The session options given at connecting reach the server.
        QCOMPARE(t.value("SELECT current_setting('jit')").toString(), QStringLiteral("off"));
    } else {
        QCOMPARE(t.db().databaseName(), t.path());
    }
    QCOMPARE(t.value("SELECT COUNT(*) FROM cust WHERE 客户名称 = '在用客户'").toInt(), 1);
    // The other file keeps its content, or stays absent when the content is empty.
    QCOMPARE(fileBytes(other), content);
}

void TestDatabase::scriptsRunWhole()
{
    TestDb t;
    // Semicolons at line ends inside a trigger body, inside a text and inside comments. The server
    // keeps a trigger's body in a function quoted with $$.
    const QString script =
        TestDb::onServer()
            ? QStringLiteral(
                  "-- a comment; with a semicolon\n"
                  "CREATE TABLE t1 (v TEXT);\n"
                  "CREATE TABLE t2 (n SERIAL, v TEXT);\n"
                  "CREATE FUNCTION t1_copy() RETURNS trigger LANGUAGE plpgsql AS $$\n"
                  "BEGIN\n"
                  "    INSERT INTO t2 (v) VALUES (new.v);\n"
                  "    INSERT INTO t2 (v) VALUES (new.v || '!');\n"
                  "    RETURN new;\n"
                  "END$$;\n"
                  "CREATE TRIGGER t1_copy AFTER INSERT ON t1 FOR EACH ROW EXECUTE FUNCTION t1_copy();\n"
                  "INSERT INTO t1 (v) VALUES ('a;\nb;'); /* ; */\n")
            : QStringLiteral("-- a comment; with a semicolon\n"
                             "CREATE TABLE t1 (v TEXT);\n"
                             "CREATE TABLE t2 (v TEXT);\n"
                             "CREATE TRIGGER t1_copy AFTER INSERT ON t1 BEGIN\n"
                             "    INSERT INTO t2 (v) VALUES (new.v);\n"
                             "    INSERT INTO t2 (v) VALUES (new.v || '!');\n"
                             "END;\n"
                             "INSERT INTO t1 (v) VALUES ('a;\nb;'); /* ; */\n");
    // run must split only at statement ends: the trigger body, the quoted text and the comments
    // all hold semicolons that a plain split would cut at.
    const Status s = schemascript::run(t.db(), script);
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QSqlQuery q(t.db());
    QVERIFY(q.exec(QStringLiteral("SELECT v FROM t2 ORDER BY ") +
                   (TestDb::onServer() ? QStringLiteral("n") : QStringLiteral("rowid"))));
    QStringList copied;
    while (q.next())
        copied << q.value(0).toString();
    // Two rows show the trigger ran both inserts and the text kept its semicolons and newline.
    QCOMPARE(copied, QStringList({QStringLiteral("a;\nb;"), QStringLiteral("a;\nb;!")}));

    // The first insert runs and the second names a missing table; the error must name that table.
    const Status bad = schemascript::run(t.db(), QStringLiteral("INSERT INTO t1 (v) VALUES ('x');\n"
                                                                "INSERT INTO missing_table VALUES (1);"));
    QVERIFY(!bad.ok());
    QVERIFY2(bad.error().contains("missing_table"), qPrintable(bad.error()));
}

void TestDatabase::versionOneFileIsUpgraded()
{
    QTemporaryDir dir;
    const QString path = copyVersionOneFile(dir);
    QVERIFY(!path.isEmpty());
    const Status s = Database::open(path, "v1");
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QCOMPARE(Database::version("v1"), Database::knownVersion());
    {
        QSqlDatabase db = QSqlDatabase::database("v1");
        QSqlQuery q(db);
        // One query gathers six values: the customer count, the note total, the line quantity,
        // templates with a bc and an 排序 below 9, the user count and four named templates.
        QVERIFY(q.exec("SELECT (SELECT COUNT(*) FROM cust WHERE 客户名称 = '宏达纸品'), "
                       "(SELECT 总金额 FROM shd WHERE 送货单号 = '2024030001'), "
                       "(SELECT 数量 FROM shdsp WHERE 送货单号 = '2024030001'), "
                       "(SELECT COUNT(*) FROM bbmc WHERE length(bc) > 0 AND CAST(排序 AS INTEGER) < 9), "
                       "(SELECT COUNT(*) FROM usertable), "
                       "(SELECT COUNT(*) FROM bbmc WHERE 报表名称 IN ('条码标签', '入库单', '采购单', "
                       "'无存根支票打印(纵打)'))") &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toDouble(), 25.0);
        QCOMPARE(q.value(2).toDouble(), 10.0);
        QCOMPARE(q.value(3).toInt(), 8);
        QCOMPARE(q.value(4).toInt(), 1); // the seed is not run again
        // The templates later windows print with arrive with the upgrade.
        QCOMPARE(q.value(5).toInt(), 4);
        q.finish();

        // The trigram index holds the note that was already there, and follows new and changed notes.
        QCOMPARE(indexed(db, "加急样品"), QStringList{"2024030001"});
        QVERIFY(q.exec(
            "INSERT INTO shd (送货单号, 客户名称, 备注) VALUES ('2024030002', '宏达纸品', '加急样品补发')"));
        QCOMPARE(indexed(db, "加急样品"), (QStringList{"2024030001", "2024030002"}));
        // Changing the first note's 备注 takes it out of the results, so updates reach the index
        // too.
        QVERIFY(q.exec("UPDATE shd SET 备注 = '常规' WHERE 送货单号 = '2024030001'"));
        QCOMPARE(indexed(db, "加急样品"), QStringList{"2024030002"});
        // shd_date_text is one of the objects the upgrade steps add.
        QVERIFY(q.exec("SELECT COUNT(*) FROM sqlite_master WHERE name = 'shd_date_text'") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);

        // A delivery format the user deleted stays deleted; a template a window relies on comes back.
        QVERIFY(q.exec("DELETE FROM bbmc WHERE 报表名称 IN ('条码标签', '01送货单', '送货单')"));
    }
    Database::close("v1");
    // Reopening makes open check and, where needed, restore the templates again on an already
    // current file.
    QVERIFY(Database::open(path, "v1").ok());
    {
        QSqlQuery q(QSqlDatabase::database("v1"));
        QVERIFY(q.exec("SELECT (SELECT COUNT(*) FROM bbmc WHERE 报表名称 = '条码标签'), "
                       "(SELECT COUNT(*) FROM bbmc WHERE CAST(排序 AS INTEGER) < 9)") &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // The deleted delivery formats are not restored, so the count below 9 drops from 8 to 7,
        // while 条码标签 is back as one row.
        QCOMPARE(q.value(1).toInt(), 7);
    }
    Database::close("v1");
}

// A server database as the first program left it: only the first step, the seed of that time and
// version 1, with a note in it. Opening it runs every later step.
void TestDatabase::versionOneServerDatabaseIsUpgraded()
{
    if (!TestDb::onServer())
        QSKIP("the file's own upgrade is versionOneFileIsUpgraded");
    // The guard drops the created database on every exit from the test.
    const auto created = TestDb::createServerDatabase(false);
    QVERIFY2(created.ok(), qPrintable(created.error()));
    const ServerAddress address = created.value();
    const auto dropped = qScopeGuard([&] { TestDb::dropServerDatabase(address.database); });
    {
        // A bare QPSQL connection builds the old state by hand; going through Database::open would
        // upgrade it at once.
        QSqlDatabase bare = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bare"));
        bare.setHostName(address.host);
        bare.setPort(address.port);
        bare.setUserName(address.user);
        bare.setDatabaseName(address.database);
        QVERIFY2(bare.open(), qPrintable(bare.lastError().text()));
        const QString first = QStringLiteral(":/sql/postgresql/001_initial.sql");
        QVERIFY(QFile::exists(first));
        // Only the first schema script and the seed run, leaving the database as version 1 held
        // it.
        for (const QString &script : {first, QStringLiteral(":/sql/seed.sql")}) {
            const Status s = schemascript::run(bare, QString::fromUtf8(fileBytes(script)));
            QVERIFY2(s.ok(), qPrintable(script + QStringLiteral(": ") + s.error()));
        }
        // schema_version is created and set to 1 by hand, with one customer, note and line to
        // carry through the upgrade.
        const Status s = schemascript::run(
            bare,
            QStringLiteral(
                "CREATE TABLE schema_version (version INTEGER NOT NULL);"
                "INSERT INTO schema_version (version) VALUES (1);"
                "INSERT INTO cust (客户名称) VALUES ('宏达纸品');"
                "INSERT INTO shd (送货单号, 客户名称, 总金额, 备注, 日期)"
                " VALUES ('2024030001', '宏达纸品', 25, '加急样品', '2024年03月05日');"
                "INSERT INTO shdsp (送货单号, id, 商品编号, 数量) VALUES ('2024030001', 1, 'P1', 10);"));
        QVERIFY2(s.ok(), qPrintable(s.error()));
        bare.close();
    }
    // removeDatabase comes after the inner block, once the bare handle is gone.
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));

    const Status opened = Database::open(address, "v1s");
    QVERIFY2(opened.ok(), qPrintable(opened.error()));
    const auto closed = qScopeGuard([] { Database::close("v1s"); });
    // Reaching knownVersion shows open ran every step after 1.
    QCOMPARE(Database::version("v1s"), Database::knownVersion());
    QSqlDatabase db = QSqlDatabase::database("v1s");
    QSqlQuery q(db);

    // What the later steps made: the note's stamp columns, the list and search indexes.
    const QSqlRecord note = SqlDialect::tableRecord(db, QStringLiteral("shd"));
    for (const char *column : {"版本", "修改人员", "修改时间"})
        QVERIFY2(note.contains(QString::fromUtf8(column)), column);
    // Each index is looked up in pg_indexes for the current schema, and exactly one must exist.
    for (const char *index : {"shd_date_text", "shd_trgm_remark", "shd_plate", "shd_sort_date"}) {
        QVERIFY(q.prepare("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND "
                          "indexname = :n"));
        q.bindValue(":n", QString::fromLatin1(index));
        QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
        QVERIFY2(q.value(0).toInt() == 1, index);
    }

    // The data is all there, the stamp starts at 0, and the templates of later windows arrived.
    QVERIFY(q.exec("SELECT (SELECT COUNT(*) FROM cust WHERE 客户名称 = '宏达纸品'), "
                   "(SELECT 总金额 FROM shd WHERE 送货单号 = '2024030001'), "
                   "(SELECT 数量 FROM shdsp WHERE 送货单号 = '2024030001'), "
                   "(SELECT 版本 FROM shd WHERE 送货单号 = '2024030001'), "
                   "(SELECT COUNT(*) FROM usertable), "
                   "(SELECT COUNT(*) FROM bbmc WHERE 报表名称 IN ('条码标签', '入库单', '采购单', "
                   "'无存根支票打印(纵打)'))") &&
            q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toDouble(), 25.0);
    QCOMPARE(q.value(2).toDouble(), 10.0);
    // 版本 of a note made before the stamp column existed starts at 0.
    QCOMPARE(q.value(3).toInt(), 0);
    QCOMPARE(q.value(4).toInt(), 1); // the seed is not run again
    QCOMPARE(q.value(5).toInt(), 4);
    q.finish();

    // Opened again, nothing is run twice.
    Database::close("v1s");
    const Status again = Database::open(address, "v1s");
    QVERIFY2(again.ok(), qPrintable(again.error()));
    // The second open finds the current version and must still succeed.
    QCOMPARE(Database::version("v1s"), Database::knownVersion());
}

void TestDatabase::failedStepLeavesFileAsItWas_data()
{
    // What the copy holds beforehand, in the way of step 2: the first statement or the last one
    // fails, after the statements before it have run.
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("first statement") << "CREATE TABLE shd_date_text (x)";
    QTest::newRow("last statement") << "CREATE TABLE shd_fts (x)";
}

void TestDatabase::failedStepLeavesFileAsItWas()
{
    QFETCH(QString, obstacle);
    QTemporaryDir dir;
    const QString path = copyVersionOneFile(dir);
    QVERIFY(!path.isEmpty());
    // The obstacle table is made over a bare connection, so open finds its name already taken when
    // step 2 tries to create it.
    runBare(path, {obstacle});
    const QByteArray before = fileBytes(path);

    // The error must name the file, the failing script and the version the file stays at.
    const Status s = Database::open(path, "v1");
    QVERIFY(!s.ok());
    for (const QString &part :
         {QDir::toNativeSeparators(path), QStringLiteral("002_records_search.sql"), QStringLiteral("版本 1")})
        QVERIFY2(s.error().contains(part), qPrintable(s.error()));
    QVERIFY(!QSqlDatabase::contains("v1"));
    QCOMPARE(fileBytes(path), before);
    // Equal bytes and no -journal file show the failed step left no change and no SQLite rollback
    // journal behind.
    QVERIFY(!QFile::exists(path + "-journal"));
}

void TestDatabase::stepRunAgainDoesNoHarm()
{
    // A file whose version record was left behind its objects runs the later steps again.
    QTemporaryDir dir;
    const QString path = dir.filePath("trfp.db");
    // A new file is opened at the current version, then its version is set back to 1 while the
    // objects of the later steps remain.
    QVERIFY(Database::open(path, "o").ok());
    {
        QSqlQuery q(QSqlDatabase::database("o"));
        // The note is inserted before the version is set back, and the index must still find it
        // once the steps have run over the existing objects.
        QVERIFY(q.exec("INSERT INTO shd (送货单号, 备注) VALUES ('2024030001', '加急样品')"));
        QVERIFY(q.exec("UPDATE schema_version SET version = 1"));
    }
    Database::close("o");
    const Status s = Database::open(path, "p");
    QVERIFY2(s.ok(), qPrintable(s.error()));
    QCOMPARE(Database::version("p"), Database::knownVersion());
    QCOMPARE(indexed(QSqlDatabase::database("p"), "加急样品"), QStringList{"2024030001"});
    Database::close("p");
}

// Working lines picked from an order before the lines kept their order line get the first line of
// that order with their product; lines typed by hand stay without one.
void TestDatabase::pickedLinesGetTheirOrderLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("trfp.db");
    QVERIFY(Database::open(path, "o").ok());
    {
        QSqlQuery q(QSqlDatabase::database("o"));
        // ddd holds D1 with P2 at ID 5 and P1 at IDs 9 and 8, and D2 with P1 at ID 7.
        for (const char *sql : {"INSERT INTO ddd (ID, 单据编号, 商品编号) VALUES (7, 'D2', 'P1')",
                                "INSERT INTO ddd (ID, 单据编号, 商品编号) VALUES (5, 'D1', 'P2')",
                                "INSERT INTO ddd (ID, 单据编号, 商品编号) VALUES (9, 'D1', 'P1')",
                                "INSERT INTO ddd (ID, 单据编号, 商品编号) VALUES (8, 'D1', 'P1')",
                                "INSERT INTO cust_sp (id, 商品编号, 单据编号) VALUES (1, 'P1', 'D1')",
                                "INSERT INTO cust_sp (id, 商品编号, 单据编号) VALUES (2, 'P1', 'D2')",
                                "INSERT INTO cust_sp (id, 商品编号, 单据编号) VALUES (3, 'P1', NULL)",
                                "INSERT INTO cust_sp (id, 商品编号, 单据编号) VALUES (4, 'P3', 'D1')",
                                "UPDATE schema_version SET version = 5"})
            QVERIFY2(q.exec(QString::fromUtf8(sql)), sql);
    }
    Database::close("o");
    QVERIFY(Database::open(path, "p").ok());
    QCOMPARE(Database::version("p"), Database::knownVersion());
    QSqlQuery q(QSqlDatabase::database("p"));
    QVERIFY(q.exec("SELECT COALESCE(订单行号, 0) FROM cust_sp ORDER BY id"));
    QStringList lines;
    while (q.next())
        lines << q.value(0).toString();
    QCOMPARE(lines, (QStringList{"8", "7", "0", "0"}));
    q.finish();
    Database::close("p");
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
