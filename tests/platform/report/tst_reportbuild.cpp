/*
 * Tests building reports from XML templates loaded by Report. Bound row lists feed bracketed
 * expressions in text and barcode objects, and build lays the bands out into pages of positioned
 * items that are found by object name. Before each build the program can change a loaded
 * template's text, expressions, formats, visibility and barcode text, and load starts over from
 * the template. The cases cover page breaking with repeated headers, sums, number and date
 * formats, expression syntax and errors, refused templates, and a TemplateWriter/TemplateReader
 * round trip. Errors come back as Result or Status text, which the tests match by substring.
 */
#include "platform/report/report.h"
#include "platform/report/templatereader.h"
#include "platform/report/templatewriter.h"

#include <QtTest>

namespace
{

// A4 with 10 mm margins: 277 mm between the margins; a 20 mm page header, a 10 mm page footer,
// a 10 mm column header and 10 mm rows leave room for 23 rows on a page.
const QByteArray LinesTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report version="1">
  <page paper="A4" margins="10 10 10 10"/>
  <band type="title" height="15">
    <text name="title" x="0" y="0" w="190" h="15" size="16" bold="1" align="center">送货单</text>
  </band>
  <band type="pageheader" height="20">
    <text name="customer" x="0" y="0" w="100" h="10">客户：[head."客户名称"]</text>
    <text name="secret" x="100" y="0" w="90" h="10" visible="0">不应打印</text>
  </band>
  <band type="header" height="10">
    <text name="colName" x="0" y="0" w="100" h="10" frame="all">品名</text>
    <text name="colAmount" x="100" y="0" w="90" h="10" frame="all">金额</text>
  </band>
  <band type="data" dataset="lines" height="10">
    <text name="no" x="0" y="0" w="10" h="10">[Line#]</text>
    <text name="name" x="10" y="0" w="90" h="10">[lines."名称"]</text>
    <text name="amount" x="100" y="0" w="90" h="10" align="right" format="%2.2n">[lines."金额"]</text>
  </band>
  <band type="footer" height="10">
    <text name="total" x="100" y="0" w="90" h="10" format="%2.2n">[SUM(lines."金额")]</text>
    <text name="count" x="0" y="0" w="50" h="10">共[COUNT(lines)]行</text>
  </band>
  <band type="summary" height="10">
    <text name="capitals" x="0" y="0" w="190" h="10">大写：[XiaoToDaMoney(SUM(lines."金额"))]</text>
  </band>
  <band type="pagefooter" height="10">
    <text name="pageNo" x="0" y="0" w="190" h="10">第[Page#]页 共[TotalPages#]页</text>
  </band>
</report>
)";

// Builds count rows named 纸箱1, 纸箱2 and so on, with 金额 set to i × 10.25. For 45 rows the total is
// 10.25 × 1035 = 10,608.75.
QList<QVariantMap> lines(int count)
{
    QList<QVariantMap> rows;
    for (int i = 1; i <= count; ++i)
        rows << QVariantMap{{QStringLiteral("名称"), QStringLiteral("纸箱%1").arg(i)},
                            {QStringLiteral("金额"), i * 10.25}};
    return rows;
}

// Wraps one text object named t, 50 mm wide, in a summary band with no page element. The text and
// the optional format are escaped so that quotes, ampersands and angle brackets in them reach the
// reader as text.
QByteArray textTemplate(const QString &text, const QString &format = QString())
{
    QString xml =
        QStringLiteral("<report version=\"1\"><band type=\"summary\" height=\"10\">"
                       "<text name=\"t\" x=\"0\" y=\"0\" w=\"50\" h=\"10\"%1>%2</text></band></report>");
    // An empty format adds no format attribute at all.
    const QString attr =
        format.isEmpty() ? QString() : QStringLiteral(" format=\"%1\"").arg(format.toHtmlEscaped());
    return xml.arg(attr, text.toHtmlEscaped()).toUtf8();
}

} // namespace

class TestReportBuild : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void linesBreakIntoPagesWithHeaderRepeated();
    void rowsAndSumsAreRight();
    void hiddenObjectsDoNotPrint();
    void programFillsObjectsByName();
    void formats_data();
    void formats();
    void expressions_data();
    void expressions();
    void expressionErrorsNameTheObject_data();
    void expressionErrorsNameTheObject();
    void brokenTemplatesAreRefused_data();
    void brokenTemplatesAreRefused();
    void saveLoadRoundTrips();
    void datasetAdapters();
    void barcodeObjectCarriesModules();
};

void TestReportBuild::linesBreakIntoPagesWithHeaderRepeated()
{
    Report report;
    QVERIFY(report.load(LinesTemplate).ok());
    report.bindRows(QStringLiteral("head"), {{{QStringLiteral("客户名称"), QStringLiteral("华联超市")}}});
    report.bindRows(QStringLiteral("lines"), lines(45));
    // XiaoToDaMoney must be registered even though its result is not checked here, because the
    // summary band calls it and an unknown function fails the build.
    report.registerFunction(QStringLiteral("XiaoToDaMoney"), [](const QVariantList &) { return QVariant(); });
    const Result<RenderedDocument> doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));

    // Page 1: title 15 + page header 20 + column header 10 leave 222 mm: 22 rows.
    // Page 2: page header 20 + column header 10 leave 237 mm: 23 rows, which leaves no room for the totals.
    const QList<RenderedPage> &pages = doc.value().pages;
    // 45 rows fill pages 1 and 2 exactly (22 + 23). Page 2 then has 237 − 230 = 7 mm left, too
    // little for the 10 mm footer band, so the totals go to page 3.
    QCOMPARE(pages.size(), 3);
    QCOMPARE(pages[0].texts(QStringLiteral("name")).size(), 22);
    QCOMPARE(pages[1].texts(QStringLiteral("name")).size(), 23);
    QCOMPARE(pages[2].texts(QStringLiteral("name")).size(), 0);
    // Line# keeps counting across pages, so page 2 starts at 23.
    QCOMPARE(pages[1].texts(QStringLiteral("no")).first(), QStringLiteral("23"));
    QCOMPARE(pages[1].texts(QStringLiteral("name")).last(), QStringLiteral("纸箱45"));

    for (int p = 0; p < pages.size(); ++p) {
        // The title prints only on page 1, while the page header and page footer print on every
        // page, and TotalPages# already gives 3 on page 1.
        QCOMPARE(pages[p].texts(QStringLiteral("title")).size(), p == 0 ? 1 : 0);
        QCOMPARE(pages[p].texts(QStringLiteral("customer")), QStringList{QStringLiteral("客户：华联超市")});
        QCOMPARE(pages[p].texts(QStringLiteral("pageNo")),
                 QStringList{QStringLiteral("第%1页 共3页").arg(p + 1)});
        const auto footer = pages[p].find(QStringLiteral("pageNo"));
        // Item rects are in page millimetres, margins included, so the page footer sits at 10 +
        // 277 − 10 = 277.
        QCOMPARE(footer.first()->rect().top(), 277.0);
    }
    // The column header repeats above the rows that continue on page 2, not on the totals page.
    QCOMPARE(pages[1].texts(QStringLiteral("colName")).size(), 1);
    // On page 2 the column header follows the 10 mm margin and the 20 mm page header at 30, and
    // the first row follows at 40.
    QCOMPARE(pages[1].find(QStringLiteral("colName")).first()->rect().top(), 30.0);
    QCOMPARE(pages[1].find(QStringLiteral("name")).first()->rect().top(), 40.0);
    QCOMPARE(pages[2].texts(QStringLiteral("colName")).size(), 0);
    // %2.2n groups thousands, so the 45 amounts total 10,608.75.
    QCOMPARE(pages[2].texts(QStringLiteral("total")), QStringList{QStringLiteral("10,608.75")});
}

void TestReportBuild::rowsAndSumsAreRight()
{
    Report report;
    QVERIFY(report.load(LinesTemplate).ok());
    report.bindRows(QStringLiteral("head"), {{{QStringLiteral("客户名称"), QStringLiteral("A")}}});
    // Empty and missing amounts count as 0; 0.1 + 0.2 must not print binary noise.
    report.bindRows(
        QStringLiteral("lines"),
        {{{QStringLiteral("名称"), QStringLiteral("a")}, {QStringLiteral("金额"), 0.1}},
         {{QStringLiteral("名称"), QStringLiteral("b")}, {QStringLiteral("金额"), QVariant()}},
         {{QStringLiteral("名称"), QStringLiteral("c")}, {QStringLiteral("金额"), QStringLiteral("0.2")}}});
    QVariantList seen;
    // The function is registered in lower case, yet the template's XiaoToDaMoney finds it:
    // function names match regardless of case.
    report.registerFunction(QStringLiteral("xiaotodamoney"), [&](const QVariantList &args) {
        seen = args;
        return QVariant(QStringLiteral("叁角"));
    });
    const Result<RenderedDocument> doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    QCOMPARE(doc.value().pages.size(), 1);
    const RenderedPage &page = doc.value().pages.first();
    // A null amount prints an empty cell, and the text 0.2 is read as a number.
    QCOMPARE(page.texts(QStringLiteral("amount")),
             (QStringList{QStringLiteral("0.10"), QString(), QStringLiteral("0.20")}));
    // The sum prints 0.30, with the null counted as 0.
    QCOMPARE(page.texts(QStringLiteral("total")), QStringList{QStringLiteral("0.30")});
    QCOMPARE(page.texts(QStringLiteral("count")), QStringList{QStringLiteral("共3行")});
    QCOMPARE(page.texts(QStringLiteral("capitals")), QStringList{QStringLiteral("大写：叁角")});
    QCOMPARE(seen.size(), 1);
    // The function receives the evaluated SUM as its one argument, 0.3.
    QCOMPARE(seen.first().toDouble(), 0.3);

    // An empty dataset prints its headers and totals and no rows.
    report.bindRows(QStringLiteral("lines"), {});
    const Result<RenderedDocument> empty = report.build();
    QVERIFY2(empty.ok(), qPrintable(empty.error()));
    QCOMPARE(empty.value().pages.size(), 1);
    QCOMPARE(empty.value().pages.first().texts(QStringLiteral("name")).size(), 0);
    QCOMPARE(empty.value().pages.first().texts(QStringLiteral("total")), QStringList{QStringLiteral("0.00")});
}

void TestReportBuild::hiddenObjectsDoNotPrint()
{
    Report report;
    QVERIFY(report.load(LinesTemplate).ok());
    report.bindRows(QStringLiteral("head"), {{{QStringLiteral("客户名称"), QStringLiteral("A")}}});
    report.bindRows(QStringLiteral("lines"), lines(2));
    report.registerFunction(QStringLiteral("XiaoToDaMoney"), [](const QVariantList &) { return QVariant(); });
    // setVisible returns true for a known object, and hiding an object drops its items from the
    // page.
    QVERIFY(report.setVisible(QStringLiteral("amount"), false));
    QVERIFY(report.setVisible(QStringLiteral("secret"), false));
    const Result<RenderedDocument> doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    QVERIFY(doc.value().pages.first().find(QStringLiteral("secret")).isEmpty());
    QVERIFY(doc.value().pages.first().find(QStringLiteral("amount")).isEmpty());
    QCOMPARE(doc.value().pages.first().find(QStringLiteral("name")).size(), 2);

    // Showing it again prints it: visibility is the program's to set.
    report.setVisible(QStringLiteral("secret"), true);
    QCOMPARE(report.build().value().pages.first().texts(QStringLiteral("secret")),
             QStringList{QStringLiteral("不应打印")});
}

void TestReportBuild::programFillsObjectsByName()
{
    Report report;
    // findObject returns nullptr for an unknown name, and setText on such a name returns false.
    QVERIFY(report.load(textTemplate(QStringLiteral("模板文字"))).ok());
    QVERIFY(report.findObject(QStringLiteral("t")));
    QCOMPARE(report.findObject(QStringLiteral("nothere")), nullptr);
    QVERIFY(!report.setText(QStringLiteral("nothere"), QStringLiteral("x")));
    QCOMPARE(report.findObject(QStringLiteral("T")), nullptr); // names are exact: M1 is not m1
    // requireObjects fails with every missing name, in the order asked, joined by 、.
    QVERIFY(report.requireObjects({QStringLiteral("t")}).ok());
    QCOMPARE(
        report.requireObjects({QStringLiteral("t"), QStringLiteral("jexx"), QStringLiteral("cje")}).error(),
        QStringLiteral("模板缺少对象 jexx、cje"));

    // A customer's name with brackets is printed as typed, not evaluated.
    QVERIFY(report.setText(QStringLiteral("t"), QStringLiteral("客户[A]有限公司 [Page#]")));
    Result<RenderedDocument> doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    QCOMPARE(doc.value().pages.first().texts(QStringLiteral("t")),
             QStringList{QStringLiteral("客户[A]有限公司 [Page#]")});

    // setExpression, unlike setText, evaluates brackets. With %d each page number prints as a
    // whole number, giving 1/1 for a one-page report.
    QVERIFY(report.setExpression(QStringLiteral("t"), QStringLiteral("[Page#]/[TotalPages#]")));
    QVERIFY(report.setFormat(QStringLiteral("t"), QStringLiteral("%d")));
    QCOMPARE(report.build().value().pages.first().texts(QStringLiteral("t")),
             QStringList{QStringLiteral("1/1")});

    // Loading starts from the template again: earlier changes are gone.
    QVERIFY(report.load(textTemplate(QStringLiteral("模板文字"))).ok());
    QCOMPARE(report.build().value().pages.first().texts(QStringLiteral("t")),
             QStringList{QStringLiteral("模板文字")});
}

void TestReportBuild::formats_data()
{
    // Each case binds value as field v of dataset d, formats it with format, and expects exactly
    // this text.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    QTest::newRow("%2.2n groups thousands") << QVariant(1234567.5) << "%2.2n"
                                            << "1,234,567.50";
    // 2.125 is exact in binary and rounds half to even, giving 2.12 rather than 2.13.
    QTest::newRow("%2.2n halves to even") << QVariant(2.125) << "%2.2n"
                                          << "2.12";
    QTest::newRow("%2.2n negative") << QVariant(-1234.5) << "%2.2n"
                                    << "-1,234.50";
    // -0.001 rounds to zero and prints without a minus sign.
    QTest::newRow("%2.2n no minus zero") << QVariant(-0.001) << "%2.2n"
                                         << "0.00";
    QTest::newRow("%2.3n numeric text") << QVariant(QStringLiteral("12.5")) << "%2.3n"
                                        << "12.500";
    // A null prints empty, and text that is no number prints unchanged under a number format.
    QTest::newRow("%2.2n empty value") << QVariant() << "%2.2n"
                                       << "";
    QTest::newRow("%2.2n text stays") << QVariant(QStringLiteral("另议")) << "%2.2n"
                                      << "另议";
    QTest::newRow("%2.2f") << QVariant(1234.5) << "%2.2f"
                           << "1234.50";
    // %d rounds 7.5 up to 8.
    QTest::newRow("%d") << QVariant(7.5) << "%d"
                        << "8";
    QTest::newRow("%m") << QVariant(56.7) << "%2.2m"
                        << "￥56.70";
    QTest::newRow("text around") << QVariant(3) << "共%d件"
                                 << "共3件";
    // %4d pads 5 on the left to four characters.
    QTest::newRow("width pads") << QVariant(5) << "%4d"
                                << "   5";
    // With no format, whole numbers drop the decimal point, while other numbers keep their
    // decimals.
    QTest::newRow("no format, whole") << QVariant(2.0) << ""
                                      << "2";
    QTest::newRow("no format, decimal") << QVariant(2.5) << ""
                                        << "2.5";
    // A format that is not a % pattern acts as a date pattern. It applies to QDate values and to
    // date or date-time text, and text that is no date prints unchanged.
    QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << "yyyy-MM-dd"
                          << "2024-03-05";
    QTest::newRow("date text") << QVariant(QStringLiteral("2024-03-05")) << "yyyy年MM月dd日"
                               << "2024年03月05日";
    QTest::newRow("date-time text") << QVariant(QStringLiteral("2024-03-05 10:00:00")) << "yyyy/M/d"
                                    << "2024/3/5";
    QTest::newRow("not a date") << QVariant(QStringLiteral("明天")) << "yyyy-MM-dd"
                                << "明天";
}

void TestReportBuild::formats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    Report report;
    // The text object holds only the field reference, so the format alone decides the output.
    QVERIFY(report.load(textTemplate(QStringLiteral("[d.\"v\"]"), format)).ok());
    report.bindRows(QStringLiteral("d"), {{{QStringLiteral("v"), value}}});
    const Result<RenderedDocument> doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    QCOMPARE(doc.value().pages.first().texts(QStringLiteral("t")), QStringList{expected});
}

void TestReportBuild::expressions_data()
{
    // Each case's text is evaluated against dataset d with row 1 (纸箱, 3) as the current row and
    // today set to 2024-03-05. Join joins its arguments with |.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field, quoted") << "[d.\"名称\"]"
                                   << "纸箱";
    QTest::newRow("field, bracketed") << "[<d.\"名称\">]"
                                      << "纸箱";
    // Dataset names ignore case, and field names need no quotes.
    QTest::newRow("field, bare and any case") << "[D.名称]"
                                              << "纸箱";
    // Outside a data band, a field reads from the current row given to bindRows, row 1 here, so
    // the result is 3 rather than 2.
    QTest::newRow("current row outside a band") << "[d.\"数量\"]"
                                                << "3";
    QTest::newRow("arithmetic") << "[d.\"数量\" * 2 + 1]"
                                << "7";
    // + joins text when one side is text.
    QTest::newRow("text joins") << "['共' + d.\"数量\" + '件']"
                                << "共3件";
    QTest::newRow("date") << "[Date]"
                          << "2024-03-05";
    QTest::newRow("function with fields") << "[Join(d.\"名称\", 'x', 2)]"
                                          << "纸箱|x|2";
    // Function names ignore case, and SUM runs over every row of d: 2 + 3 = 5.
    QTest::newRow("nested call") << "[JOIN(Join('a'), SUM(d.\"数量\"))]"
                                 << "a|5";
    // A [ with no closing ] is printed as written.
    QTest::newRow("unclosed bracket prints") << "单价[元"
                                             << "单价[元";
    // [[ prints a single [ and starts no expression.
    QTest::newRow("doubled bracket") << "[[注] [d.\"数量\"]"
                                     << "[注] 3";
    // A ] inside quotes does not close the expression.
    QTest::newRow("quotes may hold ]") << "['a]b']"
                                       << "a]b";
}

void TestReportBuild::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Report report;
    QVERIFY(report.load(textTemplate(text)).ok());
    // The third argument, 1, makes the second row the current one.
    report.bindRows(QStringLiteral("d"),
                    {{{QStringLiteral("名称"), QStringLiteral("盒")}, {QStringLiteral("数量"), 2}},
                     {{QStringLiteral("名称"), QStringLiteral("纸箱")}, {QStringLiteral("数量"), 3}}},
                    1);
    report.registerFunction(QStringLiteral("Join"), [](const QVariantList &args) {
        QStringList parts;
        for (const QVariant &a : args)
            parts << a.toString();
        return QVariant(parts.join(QLatin1Char('|')));
    });
    // Fixes the date that [Date] prints, so the expected text does not depend on the day the test
    // runs.
    report.setToday(QDate(2024, 3, 5));
    const Result<RenderedDocument> doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    QCOMPARE(doc.value().pages.first().texts(QStringLiteral("t")), QStringList{expected});
}

void TestReportBuild::expressionErrorsNameTheObject_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("says");
    // Each case gives the error text expected alongside the object name. Here d has a single row,
    // with 名称 纸箱 and 数量 3.
    QTest::newRow("unbound dataset") << "[nope.\"x\"]"
                                     << "数据集“nope”没有绑定数据";
    QTest::newRow("unknown field") << "[d.\"颜色\"]"
                                   << "没有字段“颜色”";
    QTest::newRow("unknown function") << "[Foo(1)]"
                                      << "未知的函数“Foo”";
    QTest::newRow("unknown name") << "[Pages]"
                                  << "未知的名称“Pages”";
    QTest::newRow("unclosed call") << "[SUM(d.\"数量\"]"
                                   << "缺少“)”";
    QTest::newRow("text in arithmetic") << "[d.\"名称\" * 2]"
                                        << "“纸箱”不是数字";
    QTest::newRow("division by zero") << "[1 / 0]"
                                      << "除数为零";
    // SUM takes a dataset field, not a constant.
    QTest::newRow("sum of a constant") << "[SUM(1)]"
                                       << "SUM 的参数";
}

void TestReportBuild::expressionErrorsNameTheObject()
{
    QFETCH(QString, text);
    QFETCH(QString, says);
    Report report;
    QVERIFY(report.load(textTemplate(text)).ok());
    report.bindRows(QStringLiteral("d"),
                    {{{QStringLiteral("名称"), QStringLiteral("纸箱")}, {QStringLiteral("数量"), 3}}});
    const Result<RenderedDocument> doc = report.build();
    QVERIFY(!doc.ok());
    // Every build error names the object whose text failed, as 报表对象“t”.
    QVERIFY2(doc.error().contains(QStringLiteral("报表对象“t”")), qPrintable(doc.error()));
    QVERIFY2(doc.error().contains(says), qPrintable(doc.error()));
}

void TestReportBuild::brokenTemplatesAreRefused_data()
{
    // Each case feeds load a broken template, together with the substring its error must contain.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");
    QTest::newRow("empty") << QByteArray() << "报表模板是空的";
    QTest::newRow("not xml") << QByteArray("\x00\x01TPF0\xff binary", 16) << "报表模板有误";
    QTest::newRow("other root") << QByteArray("<html version=\"1\"/>") << "不是报表模板";
    QTest::newRow("no version") << QByteArray("<report/>") << "缺少模板版本号";
    // Only version 1 is read; version 2 is refused.
    QTest::newRow("newer version") << QByteArray("<report version=\"2\"/>") << "模板版本“2”不受支持";
    // A template that ends before its tags close reports incomplete content, which is a different
    // error from mismatched tags.
    QTest::newRow("cut short") << QByteArray(
                                      "<report version=\"1\"><band type=\"data\" dataset=\"d\" height=\"5\">")
                               << "内容不完整";
    QTest::newRow("mismatched tags")
        << QByteArray("<report version=\"1\"><band type=\"title\" height=\"5\"></page></report>")
        << "XML 格式错误";
    QTest::newRow("unknown band")
        << QByteArray("<report version=\"1\"><band type=\"groupheader\" height=\"5\"/></report>")
        << "未知的区域类型“groupheader”";
    QTest::newRow("data band without dataset")
        << QByteArray("<report version=\"1\"><band type=\"data\" height=\"5\"/></report>")
        << "数据区域须指定数据集";
    QTest::newRow("band without height")
        << QByteArray("<report version=\"1\"><band type=\"title\"/></report>") << "区域缺少高度";
    QTest::newRow("text in number") << QByteArray("<report version=\"1\"><band type=\"title\" height=\"5\">"
                                                  "<text x=\"abc\" y=\"0\" w=\"1\" h=\"1\"/></band></report>")
                                    << "属性 x 应为数字，实为“abc”";
    QTest::newRow("negative size") << QByteArray("<report version=\"1\"><band type=\"title\" height=\"5\">"
                                                 "<text x=\"0\" y=\"0\" w=\"-4\" h=\"1\"/></band></report>")
                                   << "属性 w 不能是 -4";
    // Unknown attributes are refused rather than ignored.
    QTest::newRow("misspelt attribute")
        << QByteArray("<report version=\"1\"><band type=\"title\" height=\"5\">"
                      "<text x=\"0\" y=\"0\" w=\"1\" h=\"1\" colour=\"red\"/></band></report>")
        << "元素 text 没有属性 colour";
    // Rotation accepts only the four right angles.
    QTest::newRow("slanted text")
        << QByteArray("<report version=\"1\"><band type=\"title\" height=\"5\">"
                      "<text x=\"0\" y=\"0\" w=\"1\" h=\"1\" rotation=\"45\"/></band></report>")
        << "旋转角度只能是 0、90、180 或 270";
    QTest::newRow("unknown object")
        << QByteArray("<report version=\"1\"><band type=\"title\" height=\"5\"><memo/></band></report>")
        << "未知的元素 memo";
    QTest::newRow("unknown barcode") << QByteArray("<report version=\"1\"><band type=\"title\" height=\"5\">"
                                                   "<barcode type=\"pdf417\">1</barcode></band></report>")
                                     << "未知的条码类型“pdf417”";
    QTest::newRow("bad picture") << QByteArray(
                                        "<report version=\"1\"><band type=\"title\" height=\"5\">"
                                        "<picture name=\"logo\">bm90IGFuIGltYWdl</picture></band></report>")
                                 << "图片 logo 无法读取";
    QTest::newRow("custom paper without size")
        << QByteArray("<report version=\"1\"><page paper=\"custom\" width=\"241\"/></report>")
        << "自定义纸张须给出 width 和 height";
    QTest::newRow("margins too wide")
        << QByteArray("<report version=\"1\"><page paper=\"A5\" margins=\"80 0 80 0\"/></report>")
        << "页边距超出了纸张";
    // The paper name is reported in lower case, as b5.
    QTest::newRow("unknown paper") << QByteArray("<report version=\"1\"><page paper=\"B5\"/></report>")
                                   << "未知的纸张“b5”";
}

void TestReportBuild::brokenTemplatesAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    Report report;
    // A good template is loaded first, so the test can check that a failed load also clears it.
    QVERIFY(report.load(LinesTemplate).ok());
    const Status s = report.load(bytes);
    QVERIFY(!s.ok());
    QVERIFY2(s.error().contains(says), qPrintable(s.error()));
    // The engine is left empty rather than half-loaded.
    QVERIFY(!report.isLoaded());
    QCOMPARE(report.findObject(QStringLiteral("title")), nullptr);
    // build fails while no template is loaded.
    QVERIFY(!report.build().ok());
}

void TestReportBuild::saveLoadRoundTrips()
{
    // The reader's result can be changed in place through value().
    Result<ReportTemplate> first = TemplateReader::read(LinesTemplate);
    QVERIFY2(first.ok(), qPrintable(first.error()));
    // Give it the parts the text above lacks: a custom landscape page, a picture, a barcode, lines.
    ReportTemplate &tpl = first.value();
    tpl.page.paper = PageSetup::Paper::Custom;
    tpl.page.customSize = QSizeF(241, 140);
    tpl.page.landscape = true;
    tpl.page.fitToSheet = true;
    // A semi-transparent 8 × 4 image serves as both the background and the picture, so its alpha
    // must survive the round trip.
    QImage logo(8, 4, QImage::Format_ARGB32);
    logo.fill(QColor(200, 30, 30, 128));
    tpl.background = logo;
    tpl.backgroundOffset = QPointF(-1.5, 2.25);
    tpl.backgroundScale = 1.02;
    ReportObject picture;
    picture.kind = ReportObject::Kind::Picture;
    picture.name = QStringLiteral("logo");
    picture.rect = QRectF(1.5, 2, 30, 15);
    picture.picture = logo;
    picture.keepAspect = false;
    ReportObject code;
    code.kind = ReportObject::Kind::Barcode;
    code.name = QStringLiteral("code");
    code.barcodeType = BarcodeType::QrCode;
    code.text = QStringLiteral("[lines.\"名称\"]");
    code.rect = QRectF(0, 0, 20, 20);
    code.showBarcodeText = false;
    ReportObject line;
    line.kind = ReportObject::Kind::Line;
    line.rect = QRectF(0, 9.5, 190, 0);
    line.lineWidth = 0.5;
    ReportObject spaced;
    spaced.name = QStringLiteral("spaced");
    // Leading and trailing spaces, a line break, & and angle brackets must all come back exactly
    // from the XML.
    spaced.text = QStringLiteral("  两端空格 & <尖括号>\n第二行  ");
    spaced.charSpacing = 1.75;
    spaced.rotation = 270;
    spaced.italic = true;
    spaced.valign = ReportObject::VAlign::Bottom;
    spaced.frame = ReportObject::FrameLeft | ReportObject::FrameBottom;
    spaced.wordWrap = true;
    spaced.fontFamily = QStringLiteral("Noto Sans CJK SC");
    tpl.bands[0].objects << picture << code << line << spaced;

    const QByteArray saved = TemplateWriter::write(tpl);
    const Result<ReportTemplate> again = TemplateReader::read(saved);
    QVERIFY2(again.ok(), qPrintable(again.error()));
    // Reading the saved bytes gives an equal template, and writing that again gives the same
    // bytes.
    QVERIFY(again.value() == tpl);
    QCOMPARE(TemplateWriter::write(again.value()), saved);
}

void TestReportBuild::datasetAdapters()
{
    // The list adapter's current row feeds expressions outside data bands; see expressions().
    // Here: a data band over a list whose rows lack a field prints empty cells for it.
    Report report;
    QVERIFY(report.load(LinesTemplate).ok());
    report.bindRows(QStringLiteral("head"), {{{QStringLiteral("客户名称"), QStringLiteral("A")}}});
    // Bound under LINES, the rows are still found by the data band's lines, because dataset names
    // ignore case.
    report.bindRows(QStringLiteral("LINES"),
                    {{{QStringLiteral("名称"), QStringLiteral("a")}, {QStringLiteral("金额"), 1}},
                     {{QStringLiteral("名称"), QStringLiteral("b")}}});
    report.registerFunction(QStringLiteral("XiaoToDaMoney"), [](const QVariantList &) { return QVariant(); });
    const Result<RenderedDocument> doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    // Row b has no 金额 and prints an empty cell rather than an error.
    QCOMPARE(doc.value().pages.first().texts(QStringLiteral("amount")),
             (QStringList{QStringLiteral("1.00"), QString()}));

    // After unbinding, build fails and names the dataset.
    report.unbindDataset(QStringLiteral("lines"));
    const Result<RenderedDocument> unbound = report.build();
    QVERIFY(!unbound.ok());
    QVERIFY2(unbound.error().contains(QStringLiteral("数据集“lines”没有绑定数据")),
             qPrintable(unbound.error()));
}

void TestReportBuild::barcodeObjectCarriesModules()
{
    // Three data-band barcodes: code128 with the literal prefix SHD before the field, a QR code of
    // the field, and EAN-13 of a 12-digit field.
    const QByteArray xml = R"(<report version="1"><band type="data" dataset="d" height="20">
        <barcode name="bc" x="0" y="0" w="60" h="15" type="code128">SHD[d."no"]</barcode>
        <barcode name="qr" x="70" y="0" w="15" h="15" type="qr">[d."no"]</barcode>
        <barcode name="ean" x="90" y="0" w="40" h="15" type="ean13">[d."ean"]</barcode>
        </band></report>)";
    Report report;
    QVERIFY(report.load(xml).ok());
    report.bindRows(QStringLiteral("d"), {{{QStringLiteral("no"), QStringLiteral("20240305-0001")},
                                           {QStringLiteral("ean"), QStringLiteral("690123456789")}}});
    Result<RenderedDocument> doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    const RenderedPage &page = doc.value().pages.first();
    const PageItem *bc = page.find(QStringLiteral("bc")).value(0);
    QVERIFY(bc);
    QCOMPARE(bc->text(), QStringLiteral("SHD20240305-0001"));
    // A linear code is a single row of modules, more than 50 wide for these 16 characters. The QR
    // matrix is square and at least 21 modules across.
    QCOMPARE(bc->modules.height(), 1);
    QVERIFY(bc->modules.width() > 50);
    const PageItem *qr = page.find(QStringLiteral("qr")).value(0);
    QVERIFY(qr && qr->modules.width() == qr->modules.height() && qr->modules.width() >= 21);
    QVERIFY(page.find(QStringLiteral("ean")).value(0));

    // Letters in an EAN-13 text fail the build, and the error names the object.
    report.setBarcodeText(QStringLiteral("ean"), QStringLiteral("12AB"));
    doc = report.build();
    QVERIFY(!doc.ok());
    QVERIFY2(doc.error().contains(QStringLiteral("报表对象“ean”")), qPrintable(doc.error()));

    // An empty barcode text prints nothing instead of failing.
    report.setBarcodeText(QStringLiteral("ean"), QString());
    doc = report.build();
    QVERIFY2(doc.ok(), qPrintable(doc.error()));
    QVERIFY(doc.value().pages.first().find(QStringLiteral("ean")).isEmpty());
}

QTEST_GUILESS_MAIN(TestReportBuild)
#include "tst_reportbuild.moc"
