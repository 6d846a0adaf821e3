/*
 * Qt Test cases for ProductImport, which reads a workbook into the sp product table. Three kinds
 * of test are run: a checked-in .xls, table-driven cases written as .xlsx by writeWorkbook from
 * rows built by row() and header(), and a case where the database refuses one insert partway
 * through. In sheetCases one existing product, OLD, is built first. Every refused case must leave
 * only that row, and every accepted case must leave OLD's name and price untouched. Results are
 * checked through the returned outcome (added, skipped, error) and by querying sp.
 */
#include "masterdata/productimport.h"
#include "platform/sheet/sheetwriter.h"
#include "support/builders.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QFile>
#include <QtTest>

namespace
{

// Turns a u"" literal into a QString for comparing column names.
QString col(const char16_t *name)
{
    return QString::fromUtf16(name);
}

// The fourteen titles, in the order that row() fills its cells; "missing column" drops 五笔码 from
// this list.
const QStringList Header = {col(u"商品编号"), col(u"名称"),  col(u"纸质"),     col(u"单位"),
                            col(u"纸板单价"), col(u"单价"),  col(u"长"),       col(u"宽"),
                            col(u"高"),       col(u"库存"),  col(u"库存下限"), col(u"库存上限"),
                            col(u"拼音码"),   col(u"五笔码")};

// A product row of the sheet: code, name, board price (纸板单价), unit price (单价), stock.
QVariantList row(const QString &code, const QString &name, const QVariant &boardPrice = 3.5,
                 const QVariant &unitPrice = 1.2, const QVariant &stock = 10)
{
    // Cells after stock are always 40/30/20 for the dimensions, null stock limits and the codes
    // "zx" and "xx". Only code, name, both prices and stock vary.
    return {code,
            name,
            QStringLiteral("K=K"),
            QStringLiteral("个"),
            boardPrice,
            unitPrice,
            40,
            30,
            20,
            stock,
            QVariant(),
            QVariant(),
            QStringLiteral("zx"),
            QStringLiteral("xx")};
}

// Defaults to every title. A shorter list gives a header that lacks columns while the data rows
// stay fourteen cells wide.
QVariantList header(const QStringList &columns = Header)
{
    QVariantList out;
    for (const QString &c : columns)
        out << c;
    return out;
}

} // namespace

class TestProductImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void importsXlsWorkbook();
    void sheetCases_data();
    void sheetCases();
    void writeRefusedMidwayKeepsNothing();

private:
    // Writes one sheet into the test's directory and stops the run with qFatal if that fails, so
    // import checks only see well-written files.
    QString writeWorkbook(const TestDb &t, const QString &file, const QString &sheet,
                          const QList<QVariantList> &rows)
    {
        const QString path = t.dir() + QLatin1Char('/') + file;
        const Status s = SheetWriter::writeXlsx(path, sheet, rows);
        if (!s)
            qFatal("%s", qPrintable(s.error()));
        return path;
    }
};

// The checked-in .xls: a code kept as text with leading zeros, a 13-digit barcode stored as a
// number, a code and a name with a quote, empty number cells.
void TestProductImport::importsXlsWorkbook()
{
    TestDb t;
    const QString path = t.dir() + QStringLiteral("/产品.xls");
    // SHEET_FIXTURES is a path given at build time. The copy's base name 产品 is used so that it
    // matches the workbook's sheet.
    QVERIFY(QFile::copy(QStringLiteral(SHEET_FIXTURES "/产品.xls"), path));
    QList<int> progress;
    // The callback records only the done count of each progress report.
    const auto outcome = ProductImport(t.db()).run(path, [&](int done, int) { progress << done; });
    QVERIFY2(outcome.ok(), qPrintable(outcome.error()));
    QCOMPARE(outcome.value().added, 3);
    QCOMPARE(outcome.value().skipped, 0);
    // One report for each of the three rows, in order.
    QCOMPARE(progress, QList<int>({1, 2, 3}));
    // The sheet's 纸板单价 is the board price per m², stored in 售价; its 单价 goes to 纸板单价.
    QCOMPARE(t.value(QStringLiteral("SELECT 售价 FROM sp WHERE 商品编号 = '00123'")).toDouble(), 3.5);
    // 1.25 comes from the sheet's 单价 column.
    QCOMPARE(t.value(QStringLiteral("SELECT 纸板单价 FROM sp WHERE 商品编号 = '00123'")).toDouble(), 1.25);
    // The sheet's 纸质 is stored in 规格型号.
    QCOMPARE(t.value(QStringLiteral("SELECT 规格型号 FROM sp WHERE 商品编号 = '00123'")).toString(),
             QStringLiteral("K=K"));
    // The barcode was a number cell, yet it is matched as its 13 digits of text.
    QCOMPARE(t.value(QStringLiteral("SELECT 名称 FROM sp WHERE 商品编号 = '6901234567892'")).toString(),
             QStringLiteral("彩盒"));
    // The quote in the code and in the name is doubled inside the SQL literals.
    QCOMPARE(t.value(QStringLiteral("SELECT 名称 FROM sp WHERE 商品编号 = 'A''01'")).toString(),
             QStringLiteral("说'明书"));
    // An empty number cell is stored as NULL, not as 0.
    QVERIFY(t.value(QStringLiteral("SELECT 长 FROM sp WHERE 商品编号 = '6901234567892'")).isNull());
}

void TestProductImport::sheetCases_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<int>("added"); // -1: the file is refused
    QTest::addColumn<int>("skipped");
    // Each entry must appear in the refusal's text.
    QTest::addColumn<QStringList>("message"); // parts of the refusal

    // The file is named 商品 but its sheet is Sheet1; the refusal quotes the expected name and names
    // the sheet it found.
    QTest::newRow("sheet not named after the file")
        << QStringLiteral("商品.xlsx") << QStringLiteral("Sheet1")
        << QList<QVariantList>{header(), row("N1", "新")} << -1 << 0
        << QStringList{QStringLiteral("“商品”"), QStringLiteral("Sheet1")};
    // OLD already exists, so its row is counted as skipped and its new name 改名 is not applied. N1
    // is added.
    QTest::newRow("existing code unchanged and counted")
        << QStringLiteral("产品.xlsx") << QStringLiteral("产品")
        << QList<QVariantList>{header(), row("OLD", "改名"), row("N1", "新")} << 1 << 1 << QStringList();
    // The second N1 is skipped and the first row's name is the one kept, as the check for this tag
    // below confirms.
    QTest::newRow("repeated code once, first row")
        << QStringLiteral("产品.xlsx") << QStringLiteral("产品")
        << QList<QVariantList>{header(), row("N1", "第一行"), row("N1", "第二行")} << 1 << 1 << QStringList();
    QTest::newRow("code with a quote")
        << QStringLiteral("产品.xlsx") << QStringLiteral("产品")
        << QList<QVariantList>{header(), row("O'Neil", "引号")} << 1 << 0 << QStringList();
    // 十个 in 库存 on row 3 (the header is row 1) refuses the file, and N1 on row 2 is not added
    // either.
    QTest::newRow("number column with text refuses all")
        << QStringLiteral("产品.xlsx") << QStringLiteral("产品")
        << QList<QVariantList>{header(), row("N1", "好"), row("N2", "坏", 3.5, 1.2, QStringLiteral("十个"))}
        << -1 << 0 << QStringList{QStringLiteral("第3行"), QStringLiteral("“库存”"), QStringLiteral("十个")};
    // Full-width digits ("１２．５") are accepted as a number.
    QTest::newRow("full-width digits read as numbers")
        << QStringLiteral("产品.xlsx") << QStringLiteral("产品")
        << QList<QVariantList>{header(), row("N1", "全角", 3.5, 1.2, QStringLiteral("１２．５"))} << 1 << 0
        << QStringList();
    // The shorter list is used for the header only; the data rows keep their fourteen cells.
    QStringList short13 = Header;
    short13.removeAll(col(u"五笔码"));
    QTest::newRow("missing column") << QStringLiteral("产品.xlsx") << QStringLiteral("产品")
                                    << QList<QVariantList>{header(short13), row("N1", "新")} << -1 << 0
                                    << QStringList{QStringLiteral("五笔码")};
    // An empty code on row 3 refuses the file, and the refusal names the row and 商品编号.
    QTest::newRow("row without a code")
        << QStringLiteral("产品.xlsx") << QStringLiteral("产品")
        << QList<QVariantList>{header(), row("N1", "新"), row(QString(), "无编号")} << -1 << 0
        << QStringList{QStringLiteral("第3行"), QStringLiteral("商品编号")};
}

void TestProductImport::sheetCases()
{
    QFETCH(QString, file);
    QFETCH(QString, sheet);
    QFETCH(QList<QVariantList>, rows);
    QFETCH(int, added);
    QFETCH(int, skipped);
    QFETCH(QStringList, message);

    TestDb t;
    // OLD with 旧名 and a 售价 of 9; accepted cases check afterwards that both are unchanged.
    build::product(t.db(), QStringLiteral("OLD"),
                   {{col(u"名称"), QStringLiteral("旧名")}, {col(u"售价"), 9.0}});
    const QString path = writeWorkbook(t, file, sheet, rows);
    const auto outcome = ProductImport(t.db()).run(path);
    if (added < 0) {
        // If the file is accepted against expectation, the failure message shows how many rows
        // were added.
        QVERIFY2(!outcome.ok(), outcome.ok() ? qPrintable(QString::number(outcome.value().added)) : "");
        for (const QString &part : message)
            QVERIFY2(outcome.error().contains(part), qPrintable(outcome.error()));
        // Only OLD remains, so nothing of a refused file was kept.
        QCOMPARE(t.count(QStringLiteral("sp")), 1);
        return;
    }
    QVERIFY2(outcome.ok(), qPrintable(outcome.error()));
    QCOMPARE(outcome.value().added, added);
    QCOMPARE(outcome.value().skipped, skipped);
    // OLD plus the rows added.
    QCOMPARE(t.count(QStringLiteral("sp")), 1 + added);
    QCOMPARE(t.value(QStringLiteral("SELECT 名称 FROM sp WHERE 商品编号 = 'OLD'")).toString(),
             QStringLiteral("旧名"));
    QCOMPARE(t.value(QStringLiteral("SELECT 售价 FROM sp WHERE 商品编号 = 'OLD'")).toDouble(), 9.0);
    // Only this data row checks which of the repeated rows was kept.
    if (QTest::currentDataTag() == QByteArray("repeated code once, first row"))
        QCOMPARE(t.value(QStringLiteral("SELECT 名称 FROM sp WHERE 商品编号 = 'N1'")).toString(),
                 QStringLiteral("第一行"));
    // The success text starts with 导入操作成功！.
    QVERIFY(ProductImport::successText(outcome.value()).startsWith(QStringLiteral("导入操作成功！")));
}

// The database refuses the third product: the two before it are not kept either.
void TestProductImport::writeRefusedMidwayKeepsNothing()
{
    TestDb t;
    // The database refuses only the INSERT of N3, the third row. N1 and N2 are accepted on their
    // own.
    fault::refuse(t.db(), QStringLiteral("sp"), QStringLiteral("INSERT"),
                  QStringLiteral("NEW.商品编号 = 'N3'"));
    const QString path = writeWorkbook(t, QStringLiteral("产品.xlsx"), QStringLiteral("产品"),
                                       {header(), row("N1", "一"), row("N2", "二"), row("N3", "三")});
    const auto outcome = ProductImport(t.db()).run(path);
    QVERIFY(!outcome.ok());
    // The refusal carries the database's error text, fault::DiskFull.
    QVERIFY2(outcome.error().contains(fault::DiskFull), qPrintable(outcome.error()));
    QVERIFY2(outcome.error().contains(QStringLiteral("资料保持原样")), qPrintable(outcome.error()));
    // Zero rows in sp, so N1 and N2 were undone along with N3.
    QCOMPARE(t.count(QStringLiteral("sp")), 0);
}

QTEST_GUILESS_MAIN(TestProductImport)
#include "tst_productimport.moc"
