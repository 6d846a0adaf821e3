/*
 * Exercises CustomerTreeService against a fresh TestDb in each test. Customers are seeded with the
 * build helpers or raw SQL, then the service is called, and results are checked either by reading
 * rows back with SQL or by flattening the loaded tree through shape(). Tree checks compare one
 * string such as "甲(甲一),乙", so a single comparison asserts both parentage and sibling order. Some
 * tests build a service before seeding and then call it after inserts, so a service sees rows
 * written after it was made.
 */
#include "masterdata/customertreeservice.h"
#include "support/builders.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QtTest>

namespace
{

// "name(child,child)" of a tree, to compare shapes in one line.
QString shape(const std::vector<CustomerNode> &nodes)
{
    // Flattens recursively: a node with children becomes name(children joined by commas). For 甲
    // with children 甲一 (itself parent of 甲一一) and 甲二, this gives 甲(甲一(甲一一),甲二). Siblings keep the
    // vector's order, so any order difference fails a comparison.
    QStringList parts;
    for (const CustomerNode &n : nodes)
        parts << (n.children.empty() ? n.name
                                     : n.name + QLatin1Char('(') + shape(n.children) + QLatin1Char(')'));
    return parts.join(QLatin1Char(','));
}

QString tree(TestDb &t)
{
    auto r = CustomerTreeService(t.db()).loadTree();
    // A failed load becomes an "error: ..." string, so QCOMPARE prints the service's message
    // instead of the test reading value() of a failed result.
    return r.ok() ? shape(r.value()) : QStringLiteral("error: ") + r.error();
}

// Builds a NewCustomer with only the name set; every other field keeps its default-constructed
// value.
NewCustomer named(const QString &name)
{
    NewCustomer c;
    c.name = name;
    return c;
}

} // namespace

// Each slot builds its own TestDb, so no rows carry over between slots.
class TestCustomerTree : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsWholeTreeInDatabaseOrder();
    void newCustomerBesideSelection();
    void newCustomerNameRules();
    void renameMovesWorkingLinesOnly();
    void renameRefusesNameOfAnotherCustomer();
    void deleteRefusals();
    void moveRefusesOwnSubtree();
    void moveFindsCustomersById();
    // QtTest runs quickSearch once for each row that quickSearch_data adds with newRow.
    void quickSearch_data();
    void quickSearch();
};

void TestCustomerTree::loadsWholeTreeInDatabaseOrder()
{
    TestDb t;
    QVERIFY(t.ok());
    // Customers are inserted interleaved across parents, so the expected string proves that
    // children are grouped under their parent and kept in creation order within it.
    const int a = build::customer(t.db(), QStringLiteral("甲"));
    const int b = build::customer(t.db(), QStringLiteral("乙"));
    const int a1 = build::customer(t.db(), QStringLiteral("甲一"), a);
    build::customer(t.db(), QStringLiteral("乙一"), b);
    build::customer(t.db(), QStringLiteral("甲一一"), a1);
    build::customer(t.db(), QStringLiteral("甲二"), a);
    // An imported customer without FatherId shows at the top level.
    QVERIFY(t.exec(QStringLiteral("INSERT INTO cust (客户名称) VALUES ('导入')")));
    // A damaged chain (two customers each other's parent) is left out instead of looping.
    const int x = build::customer(t.db(), QStringLiteral("环甲"), 0);
    // x starts at the top level (parent 0) and is then pointed at its own child y. That forms a
    // two-node cycle with no path to the root, and the expected string contains neither name.
    const int y = build::customer(t.db(), QStringLiteral("环乙"), x);
    QVERIFY(t.exec(QStringLiteral("UPDATE cust SET FatherId = %1 WHERE psid = %2").arg(y).arg(x)));

    // 导入 comes last among the top-level nodes because it was inserted after 甲 and 乙.
    QCOMPARE(tree(t), QStringLiteral("甲(甲一(甲一一),甲二),乙(乙一),导入"));
    // The rows of the same query, read on another connection, make the same tree.
    QSqlQuery q(t.db());
    // Each query row is packed as a three-element QVariantList in column order and handed to
    // treeFromRows; its shape must equal what loadTree produced.
    QVERIFY(q.exec(CustomerTreeService::treeQuery()));
    QVariantList rows;
    while (q.next())
        rows << QVariant(QVariantList{q.value(0), q.value(1), q.value(2)});
    QCOMPARE(shape(CustomerTreeService::treeFromRows(rows)), tree(t));
    auto r = CustomerTreeService(t.db()).loadTree();
    // Index [0] is 甲 and its first child is 甲一, so that node must carry the psid returned when 甲一
    // was built, with 甲's psid as its fatherId.
    QCOMPARE(r.value()[0].children[0].psid, a1);
    QCOMPARE(r.value()[0].children[0].fatherId, a);
}

void TestCustomerTree::newCustomerBesideSelection()
{
    TestDb t;
    QVERIFY(t.ok());
    CustomerTreeService s(t.db());
    const int top = build::customer(t.db(), QStringLiteral("甲"));
    const int sub = build::customer(t.db(), QStringLiteral("甲一"), top);

    // The padded name tests trimming: it is stored as 甲二 without the spaces.
    NewCustomer c = named(QStringLiteral("  甲二  "));
    c.code = QStringLiteral("K02");
    c.address = QStringLiteral("深圳");
    c.contact = QStringLiteral("王");
    c.phone = QStringLiteral("0755");
    c.mobile = QStringLiteral("138");
    c.remark = QStringLiteral("月结");
    // Creating beside 甲一 makes a sibling, so the new row's parent is 甲一's parent, top.
    auto beside = s.createBeside(sub, c);
    QVERIFY2(beside.ok(), qPrintable(beside.error()));
    QCOMPARE(beside.value().fatherId, top);
    const QString row = QStringLiteral(" FROM cust WHERE psid = %1").arg(beside.value().psid);
    QCOMPARE(t.value(QStringLiteral("SELECT 客户名称") + row).toString(), QStringLiteral("甲二"));
    // The six optional fields are joined with SQL ||, so one query checks that each was written,
    // in this order.
    QCOMPARE(
        t.value(QStringLiteral("SELECT 客户编号 || 送货地址 || 联系人 || 联系电话 || 手机 || 备注") + row)
            .toString(),
        QStringLiteral("K02深圳王0755138月结"));

    // Beside a top-level node, or with no selection (0), the new customer lands at the top level
    // with fatherId 0.
    auto besideTop = s.createBeside(top, named(QStringLiteral("乙")));
    QVERIFY(besideTop.ok());
    QCOMPARE(besideTop.value().fatherId, 0);
    auto noSelection = s.createBeside(0, named(QStringLiteral("丙")));
    QVERIFY(noSelection.ok());
    QCOMPARE(noSelection.value().fatherId, 0);

    // New top-level customers follow the existing one, and 甲二 follows 甲一 under 甲.
    QCOMPARE(tree(t), QStringLiteral("甲(甲一,甲二),乙,丙"));
}

void TestCustomerTree::newCustomerNameRules()
{
    TestDb t;
    QVERIFY(t.ok());
    CustomerTreeService s(t.db());
    const int a = build::customer(t.db(), QStringLiteral("甲"));

    QVERIFY(!s.createBeside(0, named(QStringLiteral("   "))).ok());
    // After trimming, " 甲 " equals the existing 甲, so it is refused as a duplicate and the error
    // names the clash. The row count stays at the one seeded customer.
    auto duplicate = s.createBeside(0, named(QStringLiteral(" 甲 ")));
    QVERIFY(!duplicate.ok());
    QVERIFY2(duplicate.error().contains(QStringLiteral("甲")), qPrintable(duplicate.error()));
    QCOMPARE(t.count(QStringLiteral("cust")), 1);

    // Too long a name is said, not cut to a name nobody typed; the same holds for a rename.
    auto longName = s.createBeside(0, named(QString(300, QLatin1Char('x'))));
    // Length is counted in characters. 300 is reported together with the 255 limit, rename refuses
    // 256 as well, and exactly 255 is accepted, so the limit is inclusive.
    QCOMPARE(longName.error(), QStringLiteral("客户名称太长（300 个字），最多 255 个字。"));
    QVERIFY(!s.rename(a, QString(256, QLatin1Char('x'))).ok());
    QCOMPARE(t.count(QStringLiteral("cust")), 1);
    QVERIFY(s.createBeside(0, named(QString(255, QLatin1Char('x')))).ok());
}

void TestCustomerTree::renameMovesWorkingLinesOnly()
{
    TestDb t;
    QVERIFY(t.ok());
    // psid owns two working lines and other owns one. The four document tables each get one row
    // carrying the old name.
    const int psid = build::customer(t.db(), QStringLiteral("旧名"));
    const int other = build::customer(t.db(), QStringLiteral("别家"));
    build::workingLine(t.db(), psid, QStringLiteral("旧名"));
    build::workingLine(t.db(), psid, QStringLiteral("旧名"));
    build::workingLine(t.db(), other, QStringLiteral("别家"));
    build::row(t.db(), QStringLiteral("shd"),
               {{QStringLiteral("送货单号"), QStringLiteral("N1")},
                {QStringLiteral("客户名称"), QStringLiteral("旧名")}});
    build::row(t.db(), QStringLiteral("khdj"),
               {{QStringLiteral("商品编号"), QStringLiteral("P001")},
                {QStringLiteral("客户名称"), QStringLiteral("旧名")}});
    build::row(t.db(), QStringLiteral("khsp"),
               {{QStringLiteral("商品编号"), QStringLiteral("P001")},
                {QStringLiteral("客户名称"), QStringLiteral("旧名")}});
    build::row(t.db(), QStringLiteral("ddM"),
               {{QStringLiteral("单据编号"), QStringLiteral("D1")},
                {QStringLiteral("客户名称"), QStringLiteral("旧名")}});

    // rename trims its input and returns the stored name.
    auto r = CustomerTreeService(t.db()).rename(psid, QStringLiteral(" 新名 "));
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QCOMPARE(r.value(), QStringLiteral("新名"));
    QCOMPARE(t.value(QStringLiteral("SELECT 客户名称 FROM cust WHERE psid = %1").arg(psid)).toString(),
             QStringLiteral("新名"));
    // Working lines follow the rename: both of psid's cust_sp rows now read 新名, while other's
    // single line keeps 别家.
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE 客户名称 = '新名'")).toInt(), 2);
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM cust_sp WHERE 客户名称 = '别家'")).toInt(), 1);
    // Rows in shd, khdj, khsp and ddM still read 旧名 after the rename.
    for (const QString table :
         {QStringLiteral("shd"), QStringLiteral("khdj"), QStringLiteral("khsp"), QStringLiteral("ddM")})
        QCOMPARE(t.value(QStringLiteral("SELECT 客户名称 FROM %1").arg(table)).toString(),
                 QStringLiteral("旧名"));
}

void TestCustomerTree::renameRefusesNameOfAnotherCustomer()
{
    TestDb t;
    QVERIFY(t.ok());
    CustomerTreeService s(t.db());
    const int psid = build::customer(t.db(), QStringLiteral("甲"));
    build::customer(t.db(), QStringLiteral("乙"));
    build::workingLine(t.db(), psid, QStringLiteral("甲"));

    // A clash with another customer's name and a blank name are both refused, leaving cust_sp and
    // the single 甲 in cust unchanged.
    QVERIFY(!s.rename(psid, QStringLiteral("乙")).ok());
    QVERIFY(!s.rename(psid, QStringLiteral("  ")).ok());
    QCOMPARE(t.value(QStringLiteral("SELECT 客户名称 FROM cust_sp")).toString(), QStringLiteral("甲"));
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM cust WHERE 客户名称 = '甲'")).toInt(), 1);
    // Keeping one's own name is no clash.
    QVERIFY(s.rename(psid, QStringLiteral("甲")).ok());
}

void TestCustomerTree::deleteRefusals()
{
    TestDb t;
    QVERIFY(t.ok());
    CustomerTreeService s(t.db());
    const int parent = build::customer(t.db(), QStringLiteral("甲"));
    const int child = build::customer(t.db(), QStringLiteral("甲一"), parent);
    const int withLines = build::customer(t.db(), QStringLiteral("乙"));
    const int plain = build::customer(t.db(), QStringLiteral("丙"));
    // The line belongs to 乙 by psid, whatever name it carries.
    build::workingLine(t.db(), withLines, QStringLiteral("另一个名字"));

    // 甲 has a child, so it is refused with the subcustomer message. 乙 has no children but owns a
    // working line, so it gets the product message. Neither refusal deletes anything; all four
    // rows remain.
    Status st = s.remove(parent);
    QVERIFY(!st.ok());
    QCOMPARE(st.error(), QStringLiteral("该客户下有下级客户,不能删除该客户"));
    st = s.remove(withLines);
    QVERIFY(!st.ok());
    QCOMPARE(st.error(), QStringLiteral("该客户下有商品资料,不能删除该客户"));
    QCOMPARE(t.count(QStringLiteral("cust")), 4);

    // 丙 has neither children nor lines and goes. Removing 甲一 leaves 甲 childless, which the final
    // tree shows as a bare name.
    QVERIFY(s.remove(plain).ok());
    QVERIFY(s.remove(child).ok());
    QCOMPARE(tree(t), QStringLiteral("甲,乙"));
}

void TestCustomerTree::moveRefusesOwnSubtree()
{
    TestDb t;
    QVERIFY(t.ok());
    CustomerTreeService s(t.db());
    const int a = build::customer(t.db(), QStringLiteral("甲"));
    const int a1 = build::customer(t.db(), QStringLiteral("甲一"), a);
    const int a11 = build::customer(t.db(), QStringLiteral("甲一一"), a1);
    const int b = build::customer(t.db(), QStringLiteral("乙"));

    // canMove(node, target) is false for a target inside node's own subtree at any depth, for the
    // node itself, and for a psid that matches no customer (9999). Moving a descendant up under
    // its ancestor is allowed.
    QCOMPARE(s.canMove(a, a11).value(), false);
    QCOMPARE(s.canMove(a, a1).value(), false);
    QCOMPARE(s.canMove(a, a).value(), false);
    QCOMPARE(s.canMove(a, 9999).value(), false);
    QCOMPARE(s.canMove(a11, a).value(), true);
    // move gives the same refusal, and the tree is unchanged.
    QVERIFY(!s.move(a, a11).ok());
    QCOMPARE(tree(t), QStringLiteral("甲(甲一(甲一一)),乙"));

    // The subtree goes along with its order kept.
    QVERIFY(s.move(a1, b).ok());
    // 甲一 leaves 甲 with 甲一一 still under it.
    QCOMPARE(tree(t), QStringLiteral("甲,乙(甲一(甲一一))"));
}

void TestCustomerTree::moveFindsCustomersById()
{
    TestDb t;
    QVERIFY(t.ok());
    // Two customers that still share a name from before names were kept unique.
    const int first = build::customer(t.db(), QStringLiteral("同名"));
    const int second = build::customer(t.db(), QStringLiteral("同名"));
    const int target = build::customer(t.db(), QStringLiteral("目标"));
    // Moving second must touch only that psid: first stays at the top level (FatherId 0), and
    // second hangs under target.
    QVERIFY(CustomerTreeService(t.db()).move(second, target).ok());
    QCOMPARE(t.value(QStringLiteral("SELECT FatherId FROM cust WHERE psid = %1").arg(first)).toInt(), 0);
    QCOMPARE(t.value(QStringLiteral("SELECT FatherId FROM cust WHERE psid = %1").arg(second)).toInt(),
             target);
}

void TestCustomerTree::quickSearch_data()
{
    // text is what is typed, found is the customer name quickSearch returns (empty when none), and
    // node is the name of the first tree node that firstContaining finds for that name.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("node");
    // The empty box matches every customer: the first one the database returns.
    QTest::newRow("empty box") << ""
                               << "宏达"
                               << "宏达";
    QTest::newRow("blank box") << "   "
                               << "宏达"
                               << "宏达";
    // K0 is a prefix of 宏达's code K01, so a partial code matches.
    QTest::newRow("by code") << "K0"
                             << "宏达"
                             << "宏达";
    // 龙岗 is in 达美's address, so the search returns 达美. firstContaining then meets 宏达美 first,
    // because that name contains 达美 and sits under 宏达, ahead of the top-level 达美.
    QTest::newRow("by address") << "龙岗"
                                << "达美"
                                << "宏达美"; // the longer name comes first in the tree
    // 8888 is inside 利华's phone number 88886666.
    QTest::newRow("by telephone") << "8888"
                                  << "利华"
                                  << "利华";
    // The surrounding spaces are trimmed before matching the mobile number 13900.
    QTest::newRow("by mobile, trimmed") << " 1390 "
                                        << "利华"
                                        << "利华";
    QTest::newRow("ascii case ignored") << "abc"
                                        << "ABC纸品"
                                        << "ABC纸品";
    // No match gives an empty name and no node, so hit is null and the comparison uses an empty
    // QString.
    QTest::newRow("nothing") << "不存在"
                             << ""
                             << "";
}

void TestCustomerTree::quickSearch()
{
    QFETCH(QString, text);
    QFETCH(QString, found);
    QFETCH(QString, node);
    TestDb t;
    QVERIFY(t.ok());
    // Seeds 宏达 (code K01) with child 宏达美, 利华 with phone and mobile, 达美 with an address, and ABC纸品.
    // These fields are what the rows search for.
    const int top = build::customer(t.db(), QStringLiteral("宏达"), 0,
                                    {{QStringLiteral("客户编号"), QStringLiteral("K01")}});
    build::customer(t.db(), QStringLiteral("宏达美"), top);
    build::customer(t.db(), QStringLiteral("利华"), 0,
                    {{QStringLiteral("联系电话"), QStringLiteral("88886666")},
                     {QStringLiteral("手机"), QStringLiteral("13900")}});
    build::customer(t.db(), QStringLiteral("达美"), 0,
                    {{QStringLiteral("送货地址"), QStringLiteral("深圳龙岗")}});
    build::customer(t.db(), QStringLiteral("ABC纸品"));

    CustomerTreeService s(t.db());
    auto name = s.quickSearch(text);
    QVERIFY2(name.ok(), qPrintable(name.error()));
    QCOMPARE(name.value(), found);
    auto loaded = s.loadTree();
    const CustomerNode *hit = CustomerTreeService::firstContaining(loaded.value(), name.value());
    QCOMPARE(hit ? hit->name : QString(), node);
}

// Runs the tests without a GUI application, since nothing here creates widgets.
QTEST_GUILESS_MAIN(TestCustomerTree)
#include "tst_customertree.moc"
