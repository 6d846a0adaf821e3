#include "platform/sheet/sheetreader.h"
#include "platform/sheet/sheetwriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <xlsxwriter.h>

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

private:
    QTemporaryDir m_dir;
};

void TestSheet::readsXlsFixture()
{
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
    QCOMPARE(s->value(1, QStringLiteral("长")), QString());
    QCOMPARE(s->value(2, QStringLiteral("商品编号")), QStringLiteral("A'01"));
    QCOMPARE(s->value(2, QStringLiteral("没有的列")), QString());
    QCOMPARE(book.value().sheet(QStringLiteral("日期"))->value(0, QStringLiteral("日期")),
             QStringLiteral("2024-03-05"));
}

void TestSheet::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("barcode") << 6901234567892.0 << QStringLiteral("6901234567892");
    QTest::newRow("integer") << 40.0 << QStringLiteral("40");
    QTest::newRow("negative") << -2.5 << QStringLiteral("-2.5");
    QTest::newRow("float noise") << (0.1 + 0.2) << QStringLiteral("0.3");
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
    QTest::newRow("before the missing leap day") << 59.0 << QStringLiteral("1900-02-28");
    QTest::newRow("after it") << 61.0 << QStringLiteral("1900-03-01");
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
    QCOMPARE(s->rows.size(), 2);
    QCOMPARE(s->rows.at(0),
             QStringList({QStringLiteral("00123"), QStringLiteral("纸箱"), QStringLiteral("3.5")}));
    QCOMPARE(s->value(1, QStringLiteral("商品编号")), QStringLiteral("6901234567892"));
    QCOMPARE(s->value(1, QStringLiteral("名称")), QString());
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
    format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
    worksheet_write_string(sheet, 0, 0, "客户名称", nullptr);
    worksheet_write_string(sheet, 0, 2, "日期", nullptr);
    worksheet_write_string(sheet, 1, 0, "甲公司", nullptr);
    worksheet_write_number(sheet, 1, 2, 45356, date);
    worksheet_write_number(sheet, 3, 0, 1.5, nullptr); // row 3 (one blank row between)
    QCOMPARE(workbook_close(book), LXW_NO_ERROR);

    const auto read = SheetReader::read(path);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    const Sheet &s = read.value().sheets.at(0);
    QCOMPARE(s.name, QStringLiteral("客户"));
    QCOMPARE(s.columns, QStringList({QStringLiteral("客户名称"), QString(), QStringLiteral("日期")}));
    QCOMPARE(s.rows.size(), 2); // the blank row is dropped
    QCOMPARE(s.value(0, QStringLiteral("客户名称")), QStringLiteral("甲公司"));
    QCOMPARE(s.value(0, QStringLiteral("日期")), QStringLiteral("2024-03-05"));
    QCOMPARE(s.value(1, QStringLiteral("客户名称")), QStringLiteral("1.5"));
}

void TestSheet::refusesWhatIsNotAWorkbook_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << QStringLiteral("没有.xls") << QByteArray();
    QTest::newRow("text as xls") << QStringLiteral("假.xls") << QByteArray("not a workbook");
    QTest::newRow("text as xlsx") << QStringLiteral("假.xlsx") << QByteArray("not a workbook");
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
    QVERIFY2(book.error().contains(path), qPrintable(book.error()));
}

QTEST_GUILESS_MAIN(TestSheet)
#include "tst_sheet.moc"
