/*
 * Exports stored delivery notes to PDF and reads the files back with pdftotext to check which text
 * they hold. One test sends a single note through each format and checks that every expected piece
 * appears verbatim. Another exports a range of notes into one file and checks the counts returned,
 * the reprint marks and that no stored note changes. A third checks refusals that must leave no
 * file behind. Each test builds its own TestDb and stores the same note with storeNote before
 * calling exportStoredNotePdf or exportStoredNotesPdf.
 */
#include "issue/notepdfexport.h"
#include "support/builders.h"
#include "support/pdftext.h"
#include "support/testdb.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

// A stored note exported to PDF through every shipped format, read back with pdftotext: what a
// customer copies or searches in the file must be the very text of the note, character for
// character (no look-alike radicals, no lost digits).
class TestNotePdfExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textReadsBackExactly_data();
    void textReadsBackExactly();
    void rangeIntoOnePdf();
    void rangeRefusals_data();
    void rangeRefusals();
};

namespace
{

// Number is shared by storeNote, the expected text and the range bounds. The range tests add the
// notes ending 0018, 0019 and 0020 right after it.
const QString Number = QStringLiteral("2024030017");
// Stored in 大写金额 and expected back in exactly this form from every format that prints the
// capitals.
const QString Capitals = QStringLiteral("人民币壹仟贰佰叁拾肆圆伍角整");

// Stores one header and three lines. The line values are chosen so that the lists in
// textReadsBackExactly_data can match them one for one.
void storeNote(TestDb &t)
{
    build::note(t.db(), Number,
                {{QStringLiteral("客户名称"), QStringLiteral("华联超市")},
                 {QStringLiteral("送货地址"), QStringLiteral("广州市天河区中山大道88号")},
                 {QStringLiteral("总金额"), 1234.5},
                 {QStringLiteral("大写金额"), Capitals}});
    // Must stay equal to the codes list in textReadsBackExactly_data, or the ordinary rows expect
    // codes that were never stored.
    const QStringList codes{QStringLiteral("P1"), QStringLiteral("K3K"), QStringLiteral("ZX-2024")};
    // Line numbers start at 1, and the order numbers come from i + 7. So the lines get DD7, DD8
    // and DD9, the orders list in the data function.
    for (int i = 0; i < codes.size(); ++i)
        build::noteLine(t.db(), Number, i + 1,
                        {{QStringLiteral("商品编号"), codes[i]},
                         {QStringLiteral("采购单号"), QStringLiteral("DD%1").arg(i + 7)},
                         {QStringLiteral("名称"), QStringLiteral("五层瓦楞纸箱")},
                         {QStringLiteral("规格型号"), QStringLiteral("K=K")},
                         {QStringLiteral("单位"), QStringLiteral("个")},
                         {QStringLiteral("数量"), 100},
                         {QStringLiteral("售价"), 4.115},
                         {QStringLiteral("金额"), 411.5}});
}

} // namespace

// Each row names a format and lists substrings that must all occur in the extracted text. Order
// and position are not checked.
void TestNotePdfExport::textReadsBackExactly_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("expected");
    const QStringList codes{QStringLiteral("P1"), QStringLiteral("K3K"), QStringLiteral("ZX-2024")};
    const QStringList orders{QStringLiteral("DD7"), QStringLiteral("DD8"), QStringLiteral("DD9")};
    const QString date = QStringLiteral("2024年03月05日");
    const QString customer = QStringLiteral("华联超市");
    // The digit boxes of 1234.50: 零 零 壹 貳 叁 肆 伍 零, one object each.
    const QStringList boxes{QStringLiteral("壹"), QStringLiteral("貳"), QStringLiteral("叁"),
                            QStringLiteral("肆"), QStringLiteral("伍")};
    // The plain formats expect the number, date, customer and capitals, plus each of the three
    // product codes.
    const QStringList ordinary = QStringList{Number, date, customer, Capitals} + codes;
    // The row name and the format name come from the same UTF-8 literal, so a failing row names
    // the format it exported.
    for (const char *name : {"送货单", "Ondrak格式", "Ondrak格式(不打单价)", "Pavrin格式"})
        QTest::newRow(name) << QString::fromUtf8(name) << ordinary;
    // The pre-printed forms print what their boxes ask for: Korvex the year, month and day apart
    // and the customer's order numbers in its first column.
    QTest::newRow("Korvex格式(套打)") << QStringLiteral("Korvex格式(套打)")
                                      << QStringList{customer, QStringLiteral("￥1234.50")} + orders + boxes;
    // Lumbra expects the total with two decimals, ￥1234.50, although storeNote stores 1234.5. It
    // also expects the product name.
    QTest::newRow("Lumbra格式(套打)")
        << QStringLiteral("Lumbra格式(套打)")
        << QStringList{
               Number, date, customer, Capitals, QStringLiteral("￥1234.50"), QStringLiteral("五层瓦楞纸箱")};
    // The two Tessil formats expect the date, customer, codes and digit boxes, but neither the
    // note number nor the capitals.
    for (const char *name : {"Tessil送货格式", "Tessil收据格式"})
        QTest::newRow(name) << QString::fromUtf8(name) << QStringList{date, customer} + codes + boxes;
}

void TestNotePdfExport::textReadsBackExactly()
{
    QFETCH(QString, format);
    QFETCH(QStringList, expected);
    // The check comes before any database work, so a machine without the tool skips the row at
    // once.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    storeNote(t);
    const QString pdf = t.dir() + QStringLiteral("/note.pdf");
    // Exports the stored note to one file in the test's own directory. A failure fails the row
    // with the error text.
    const Status s = exportStoredNotePdf(t.ctx(), Number, format, pdf);
    QVERIFY2(s.ok(), qPrintable(s.error()));
    const QString text = pdfText(pdf);
    // Each piece is checked on its own. A failure names the missing piece and prints the whole
    // extracted text, so look-alike characters can be compared.
    for (const QString &piece : expected)
        QVERIFY2(text.contains(piece), qPrintable(QStringLiteral("“%1” not in:\n%2").arg(piece, text)));
}

// A range of notes into one file, read back: printed notes are marked as the reprints they would
// be, voided ones left out, and nothing about the notes changes.
void TestNotePdfExport::rangeIntoOnePdf()
{
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    storeNote(t);
    // Marked as printed twice, so its export should carry the reprint mark for a third print (2 +
    // 1). The stored count must stay 2.
    build::note(t.db(), QStringLiteral("2024030018"),
                {{QStringLiteral("状态"), QStringLiteral("已打印")}, {QStringLiteral("打印次数"), 2}});
    // Voided and inside the range, so it is expected among the skipped notes and not in the file.
    build::note(t.db(), QStringLiteral("2024030019"), {{QStringLiteral("状态"), QStringLiteral("已作废")}});
    // Lies just past the upper bound 2024030019, so the range must not reach it.
    build::note(t.db(), QStringLiteral("2024030020"));
    // Counts the notes that are still unprinted, so the test can show that exporting marks none of
    // them as printed.
    const QString before =
        t.value(QStringLiteral("SELECT COUNT(*) FROM shd WHERE 状态 = '未打印' AND 打印次数 = 0")).toString();
    const QString pdf = t.dir() + QStringLiteral("/range.pdf");

    // Range 2024030017..2024030019: 0017 and 0018 are exported, 0019 is skipped as void and 0020
    // is outside. That gives exported 2 and skippedVoid 1.
    const Result<NotesExport> done =
        exportStoredNotesPdf(t.ctx(), Number, QStringLiteral("2024030019"), QStringLiteral("送货单"), pdf);
    QVERIFY2(done.ok(), qPrintable(done.error()));
    QCOMPARE(done.value().exported, 2);
    QCOMPARE(done.value().skippedVoid, 1);
    // Exporting does not raise the print count, although the PDF shows the third-print mark.
    QCOMPARE(t.value(QStringLiteral("SELECT 打印次数 FROM shd WHERE 送货单号 = '2024030018'")).toInt(), 2);
    QCOMPARE(
        t.value(QStringLiteral("SELECT COUNT(*) FROM shd WHERE 状态 = '未打印' AND 打印次数 = 0")).toString(),
        before);
    // The store checks above run even where pdftotext is missing. Only reading the file back is
    // skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(Number) && text.contains(QStringLiteral("2024030018")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("2024030019")) && !text.contains(QStringLiteral("2024030020")));
    // Exactly one reprint mark, and only 2024030018's: the second count shows that no other note
    // is marked at all.
    QCOMPARE(text.count(QStringLiteral("补打 第3次")), 1);
    QCOMPARE(text.count(QStringLiteral("补打")), 1);
}

// Columns are the range bounds, a folder appended to the test directory, and a substring the error
// must contain.
void TestNotePdfExport::rangeRefusals_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    // A range in which no note exists at all.
    QTest::newRow("no note in the range") << "2025010001"
                                          << "2025019999"
                                          << ""
                                          << "之间没有送货单";
    // A range holding only the voided note. The message reports how many voided notes it found.
    QTest::newRow("only voided notes") << "2024030019"
                                       << "2024030019"
                                       << ""
                                       << "只有作废的送货单（1 张）";
    // A valid one-note range whose output folder does not exist, so only the path can make it
    // fail.
    QTest::newRow("folder missing") << Number << Number << "/没有这个文件夹"
                                    << "没有这个文件夹";
}

void TestNotePdfExport::rangeRefusals()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    TestDb t;
    QVERIFY2(t.ok(), qPrintable(t.error()));
    storeNote(t);
    build::note(t.db(), QStringLiteral("2024030019"), {{QStringLiteral("状态"), QStringLiteral("已作废")}});
    // An empty folder puts the file directly in the test directory, so only the third row's path
    // is unwritable.
    const QString pdf = t.dir() + folder + QStringLiteral("/range.pdf");
    // Passes an empty format name. Each row still expects its own refusal message.
    const Result<NotesExport> done = exportStoredNotesPdf(t.ctx(), from, to, QString(), pdf);
    QVERIFY(!done.ok());
    QVERIFY2(done.error().contains(expected), qPrintable(done.error()));
    // A refused export must not leave a partial or empty PDF behind.
    QVERIFY(!QFileInfo::exists(pdf));
}

QTEST_MAIN(TestNotePdfExport)
#include "tst_notepdfexport.moc"
