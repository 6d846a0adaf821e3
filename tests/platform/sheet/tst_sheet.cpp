/*
 * Tests SheetReader and SheetWriter: reading an .xls fixture, turning numbers and serial dates
 * into text, writing an .xlsx and reading it back, reading inline strings from libxlsxwriter
 * output, refusing files that are not workbooks, and keeping memory bounded on huge workbooks. For
 * the memory cases, writeZip builds .xlsx archives from Part descriptions that are generated piece
 * by piece. workbookParts wraps a sheet part with a workbook part and a relationships part that
 * names it. Each case reads its file through SheetReader::read and checks ok(), error(), or the
 * resulting Sheet's columns, rows and value(row, column). All files go into m_dir, one temporary
 * directory shared by every test in the object.
 */
#include "platform/sheet/sheetreader.h"
#include "platform/sheet/sheetwriter.h"
#include "support/peakmemory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <minizip/zip.h>
#include <xlsxwriter.h>

namespace
{

// One part of a hand-made .xlsx: a head, `count` repeats of a unit (given its index) and a tail,
// deflated as it is produced, so that parts of hundreds of MB never sit in memory.
struct Part {
    // Entry path inside the archive. workbookParts overwrites it for the sheet part, so callers
    // pass nullptr there.
    const char *name;
    QByteArray head;
    // Called with indices 0 to count-1 in order. Its output follows head.
    std::function<QByteArray(qint64)> unit;
    // With count 0 the part is head followed by tail, and unit is never called.
    qint64 count = 0;
    QByteArray tail;
};

// Writes each part as a deflated entry of a new archive at path. It returns false if the archive
// cannot be created or if any open, write or close fails. Once ok is false, later entries are not
// opened, but the close calls are still made.
bool writeZip(const QString &path, const QList<Part> &parts)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const Part &part : parts) {
        zip_fileinfo info = {};
        // Z_BEST_SPEED keeps generation of parts of hundreds of MB quick. The final 1 asks minizip
        // for zip64 headers on the entry.
        ok = ok && zipOpenNewFileInZip64(zip, part.name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                         Z_BEST_SPEED, 1) == ZIP_OK;
        QByteArray chunk = part.head;
        // Runs count + 1 times: indices below count add a unit, and the last pass adds the tail
        // and forces a write. For example, count 2 yields head, unit(0), unit(1), tail, written at
        // 1 MiB or at i == 2.
        for (qint64 i = 0; ok && i <= part.count; ++i) {
            if (i < part.count)
                chunk += part.unit(i);
            else
                chunk += part.tail;
            // Writing at 1 MiB (1 << 20 bytes) caps the buffer at about one MiB plus one unit,
            // whatever count is.
            if (chunk.size() >= (1 << 20) || i == part.count) {
                ok = zipWriteInFileInZip(zip, chunk.constData(), unsigned(chunk.size())) == ZIP_OK;
                chunk.clear();
            }
        }
        // The close comes first in the expression, so it runs even when ok is already false.
        ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    }
    // As above, zipClose runs before ok is consulted.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// A workbook of one sheet "产品" whose XML is `sheetData` between <sheetData> and its end.
QList<Part> workbookParts(Part sheet)
{
    // Callers give only the rows inside sheetData. Here the name is set, head is prepended with
    // the worksheet root and sheetData opening, and tail gets the closing tags.
    sheet.name = "xl/worksheets/sheet1.xml";
    sheet.head =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
        sheet.head;
    sheet.tail += "</sheetData></worksheet>";
    // The workbook declares one sheet linked by rId1, and the relationships part points rId1 at
    // the sheet's path. Neither has units, so count is 0.
    return {
        {"xl/workbook.xml",
         "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
         "<sheets><sheet name=\"产品\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
         {},
         0,
         {}},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>",
         {},
         0,
         {}},
        sheet,
    };
}

} // namespace

// Qt Test object: each private slot runs as a test, and a _data slot supplies rows for the slot of
// the same name.
class TestSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsXlsFixture();
    void numberText_data();
    void numberText();
    void serialDates_data();
    void serialDates();
    void writtenXlsxReadsBack();
    void readsInlineStringsAndDates();
    void refusesWhatIsNotAWorkbook_data();
    void refusesWhatIsNotAWorkbook();
    void oversizedWorkbooksAreRefusedInBoundedMemory_data();
    void oversizedWorkbooksAreRefusedInBoundedMemory();

private:
    // Created with the test object and shared by all tests, which reuse fixed file names in it.
    QTemporaryDir m_dir;
};

void TestSheet::readsXlsFixture()
{
    // SHEET_FIXTURES must expand to a string literal, since it is joined to the file name at
    // compile time.
    const auto book = SheetReader::read(QStringLiteral(SHEET_FIXTURES "/产品.xls"));
    QVERIFY2(book.ok(), qPrintable(book.error()));
    QCOMPARE(book.value().sheetNames(), QStringList({QStringLiteral("产品"), QStringLiteral("日期")}));
    const Sheet *s = book.value().sheet(QStringLiteral("产品"));
    QVERIFY(s);
    QCOMPARE(s->columns.size(), 14);
    QCOMPARE(s->columns.at(4), QStringLiteral("纸板单价"));
    QCOMPARE(s->rows.size(), 3);
    // A code kept as text keeps its zeros; a barcode stored as a number keeps every digit.
    QCOMPARE(s->value(0, QStringLiteral("商品编号")), QStringLiteral("00123"));
    QCOMPARE(s->value(1, QStringLiteral("商品编号")), QStringLiteral("6901234567892"));
    QCOMPARE(s->value(0, QStringLiteral("纸板单价")), QStringLiteral("3.5"));
    QCOMPARE(s->value(0, QStringLiteral("长")), QStringLiteral("40"));
    // An empty cell reads as an empty string.
    QCOMPARE(s->value(1, QStringLiteral("长")), QString());
    QCOMPARE(s->value(2, QStringLiteral("商品编号")), QStringLiteral("A'01"));
    // A column name that is not in the header also yields an empty string rather than an error.
    QCOMPARE(s->value(2, QStringLiteral("没有的列")), QString());
    // The second sheet's date cell comes back as ISO text, not as a serial number.
    QCOMPARE(book.value().sheet(QStringLiteral("日期"))->value(0, QStringLiteral("日期")),
             QStringLiteral("2024-03-05"));
}

void TestSheet::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Thirteen digits: six significant digits would give 6.90123e+12, so integers must print
    // whole.
    QTest::newRow("barcode") << 6901234567892.0 << QStringLiteral("6901234567892");
    QTest::newRow("integer") << 40.0 << QStringLiteral("40");
    QTest::newRow("negative") << -2.5 << QStringLiteral("-2.5");
    // In binary doubles 0.1 + 0.2 is 0.30000000000000004, and the text must drop that noise.
    QTest::newRow("float noise") << (0.1 + 0.2) << QStringLiteral("0.3");
    // Expected in plain notation, not as 1.234e-05.
    QTest::newRow("small") << 0.00001234 << QStringLiteral("0.00001234");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
}

void TestSheet::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(SheetReader::numberText(value), text);
}

void TestSheet::serialDates_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<QString>("text");
    QTest::newRow("2024-03-05") << 45356.0 << QStringLiteral("2024-03-05");
    // Serials 59 and 61 straddle 60, which the 1900 date system assigns to a 29 February 1900 that
    // never existed.
    QTest::newRow("before the missing leap day") << 59.0 << QStringLiteral("1900-02-28");
    QTest::newRow("after it") << 61.0 << QStringLiteral("1900-03-01");
    // The fraction .5 is half a day, so the text gains 12:00:00. A whole serial gives the date
    // alone.
    QTest::newRow("with time") << 45356.5 << QStringLiteral("2024-03-05 12:00:00");
}

void TestSheet::serialDates()
{
    QFETCH(double, serial);
    QFETCH(QString, text);
    QCOMPARE(SheetReader::serialDateText(serial), text);
}

void TestSheet::writtenXlsxReadsBack()
{
    const QString path = m_dir.filePath(QStringLiteral("导出.xlsx"));
    // The first row becomes the header. The data rows mix a text code with leading zeros, a
    // 13-digit code as text, a null QVariant, a double and an int.
    const QList<QVariantList> rows = {
        {QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("纸板平方价")},
        {QStringLiteral("00123"), QStringLiteral("纸箱"), 3.5},
        {QStringLiteral("6901234567892"), QVariant(), 12},
    };
    const Status written = SheetWriter::writeXlsx(path, QStringLiteral("产品资料"), rows);
    QVERIFY2(written.ok(), qPrintable(written.error()));
    const auto book = SheetReader::read(path);
    QVERIFY2(book.ok(), qPrintable(book.error()));
    const Sheet *s = book.value().sheet(QStringLiteral("产品资料"));
    QVERIFY(s);
    QCOMPARE(s->columns,
             QStringList({QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("纸板平方价")}));
    // The header row is not counted among rows.
    QCOMPARE(s->rows.size(), 2);
    QCOMPARE(s->rows.at(0),
             QStringList({QStringLiteral("00123"), QStringLiteral("纸箱"), QStringLiteral("3.5")}));
    QCOMPARE(s->value(1, QStringLiteral("商品编号")), QStringLiteral("6901234567892"));
    // The null QVariant reads back as an empty string.
    QCOMPARE(s->value(1, QStringLiteral("名称")), QString());
    // The int 12 reads back with no decimal part.
    QCOMPARE(s->value(1, QStringLiteral("纸板平方价")), QStringLiteral("12"));
}

// libxlsxwriter's constant-memory mode writes inline strings instead of the shared table; the
// date cell carries a date format, so the reader turns its serial number into a date.
void TestSheet::readsInlineStringsAndDates()
{
    const QString path = m_dir.filePath(QStringLiteral("inline.xlsx"));
    const QByteArray native = QFile::encodeName(path);
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(native.constData(), &options);
    QVERIFY(book);
    lxw_worksheet *sheet = workbook_add_worksheet(book, "客户");
    lxw_format *date = workbook_add_format(book);
    // Custom pattern with literal characters between the parts, yet the expected text below is ISO
    // yyyy-MM-dd.
    format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
    worksheet_write_string(sheet, 0, 0, "客户名称", nullptr);
    // Column 1 stays empty, so the header reads as three names with an empty one in the middle.
    worksheet_write_string(sheet, 0, 2, "日期", nullptr);
    worksheet_write_string(sheet, 1, 0, "甲公司", nullptr);
    worksheet_write_number(sheet, 1, 2, 45356, date);
    worksheet_write_number(sheet, 3, 0, 1.5, nullptr); // row 3 (one blank row between)
    // workbook_close writes the file, so the read must come after it.
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);

    const auto read = SheetReader::read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    const Sheet &s = read.value().sheets.at(0);
    QCOMPARE(s.name, QStringLiteral("客户"));
    QCOMPARE(s.columns, QStringList({QStringLiteral("客户名称"), QString(), QStringLiteral("日期")}));
    QCOMPARE(s.rows.size(), 2); // the blank row is dropped
    QCOMPARE(s.value(0, QStringLiteral("客户名称")), QStringLiteral("甲公司"));
    QCOMPARE(s.value(0, QStringLiteral("日期")), QStringLiteral("2024-03-05"));
    // Row 3 holds 1.5. With blank row 2 dropped, it is data row 1.
    QCOMPARE(s.value(1, QStringLiteral("客户名称")), QStringLiteral("1.5"));
}

void TestSheet::refusesWhatIsNotAWorkbook_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    // Empty content means no file is written, so this row reads a path that does not exist.
    QTest::newRow("missing") << QStringLiteral("没有.xls") << QByteArray();
    QTest::newRow("text as xls") << QStringLiteral("假.xls") << QByteArray("not a workbook");
    QTest::newRow("text as xlsx") << QStringLiteral("假.xlsx") << QByteArray("not a workbook");
    // Valid CSV text is refused too.
    QTest::newRow("csv") << QStringLiteral("产品.csv") << QByteArray("a,b\n1,2\n");
}

void TestSheet::refusesWhatIsNotAWorkbook()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(file);
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    const auto book = SheetReader::read(path);
    QVERIFY(!book.ok());
    // Every refusal must name the path it was given.
    QVERIFY2(book.error().contains(path), qPrintable(book.error()));
}

void TestSheet::oversizedWorkbooksAreRefusedInBoundedMemory_data()
{
    QTest::addColumn<QList<Part>>("parts");
    QTest::addColumn<int>("rows"); // read back when not negative, else refused as too large

    // cells(n) returns a unit that builds row i+1 with n numeric cells whose values are 0 to n-1.
    const auto cells = [](int perRow) {
        return [perRow](qint64 i) -> QByteArray {
            QByteArray row = "<row r=\"" + QByteArray::number(i + 1) + "\">";
            for (int c = 0; c < perRow; ++c)
                row += "<c><v>" + QByteArray::number(c) + "</v></c>";
            return row + "</row>";
        };
    };
    // Every sheet here starts with this one-column header row.
    const QByteArray header = "<row r=\"1\"><c t=\"inlineStr\"><is><t>商品编号</t></is></c></row>";

    // Some 150 MB of cells in a file of about 2 MB, as the one that took gigabytes.
    QTest::newRow("sheet unpacking to 150 MB")
        << workbookParts({nullptr, header, cells(100), 100000, {}}) << -1;
    // A few hundred KB of XML that place each row's cell in the last column (XFD): every cell
    // before it would be an empty one kept.
    QTest::newRow("cells far apart") << workbookParts({nullptr,
                                                       header,
                                                       [](qint64 i) -> QByteArray {
                                                           const QByteArray r = QByteArray::number(i + 2);
                                                           // XFD is column 16,384, the last one. Row numbers
                                                           // start at 2, after the header.
                                                           return "<row r=\"" + r + "\"><c r=\"XFD" + r +
                                                                  "\"><v>1</v></c></row>";
                                                       },
                                                       2000,
                                                       {}})
                                     << -1;
    // One cell holding 60 MB of text.
    QTest::newRow("one enormous cell")
        << workbookParts({nullptr, header + "<row r=\"2\"><c t=\"inlineStr\"><is><t>",
                          [](qint64) -> QByteArray { return QByteArray(1 << 20, 'x'); }, 60,
                          "</t></is></c></row>"})
        << -1;
    // A shared-string table of five million entries, read before any sheet.
    QList<Part> shared = workbookParts({nullptr, header, cells(1), 10, {}});
    // Each entry is 17 bytes, so five million make about 85 MB of XML.
    shared << Part{"xl/sharedStrings.xml", "<sst>",
                   [](qint64) -> QByteArray { return QByteArray("<si><t>a</t></si>"); }, 5000000, "</sst>"};
    QTest::newRow("five million shared strings") << shared << -1;
    // Measured last: the memory a process once held mostly stays with it.
    // A product list as large as the factories keep: 50,000 products of 14 columns.
    QTest::newRow("50,000 products still read")
        << workbookParts({nullptr,
                          header,
                          [](qint64 i) -> QByteArray {
                              // Rows 2 to 50,001, each with 14 inline-string cells. The expected
                              // 50000 excludes the header row.
                              QByteArray row = "<row r=\"" + QByteArray::number(i + 2) + "\">";
                              for (int c = 0; c < 14; ++c)
                                  row +=
                                      "<c t=\"inlineStr\"><is><t>P" + QByteArray::number(i) + "</t></is></c>";
                              return row + "</row>";
                          },
                          50000,
                          {}})
        << 50000;
}

// Whatever a workbook unpacks to, reading it holds under 200 MB: one that would take more is
// refused as too large, early, and a large real list still reads.
void TestSheet::oversizedWorkbooksAreRefusedInBoundedMemory()
{
    QFETCH(QList<Part>, parts);
    QFETCH(int, rows);
    const QString path = m_dir.filePath(QStringLiteral("产品.xlsx"));
    // Every row reuses the same file name, so each starts from no file.
    QFile::remove(path);
    QVERIFY(writeZip(path, parts));
    // Memory counts only if reset succeeds and megabytes() yields a value. The read and its checks
    // run either way.
    const bool measuring = peakmemory::reset() && peakmemory::megabytes();
    const auto book = SheetReader::read(path);
    // Taken right after the read, before the checks allocate anything.
    const auto peak = peakmemory::megabytes();
    if (rows >= 0) {
        QVERIFY2(book.ok(), qPrintable(book.error()));
        QCOMPARE(book.value().sheets.at(0).rows.size(), rows);
    } else {
        QVERIFY(!book.ok());
        // Both the message prefix and isTooLarge must recognise the refusal.
        QVERIFY2(book.error().startsWith(QStringLiteral("表格过大")) && SheetReader::isTooLarge(book.error()),
                 qPrintable(book.error()));
        QVERIFY2(book.error().contains(QStringLiteral("产品.xlsx")), qPrintable(book.error()));
    }
    // Correctness has been checked by now; the skip drops only the memory bound.
    if (!measuring)
        QSKIP("peak memory cannot be measured here");
    // The same 200 MB bound applies to refused and accepted workbooks.
    QVERIFY2(*peak < 200, qPrintable(QStringLiteral("peak %1 MB").arg(*peak)));
}

QTEST_GUILESS_MAIN(TestSheet)
#include "tst_sheet.moc"
