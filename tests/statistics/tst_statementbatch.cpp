/*
 * Tests statementbatch, which writes customers' statements for a date range to PDF files, either
 * one file per customer in a folder or one combined file for all the customers asked for. Every
 * test gets a fresh TestDb from init(), holding three customers and four notes, and march() builds
 * a request for March 2024. print() returns a result whose value counts the files written and the
 * customers skipped for having no note in range, and whose error names the folder on failure. A
 * progress callback returning false stops the run and keeps the files already written. Content
 * checks read the PDFs back as text and are skipped when pdftotext is not installed.
 */
#include "statistics/statementbatch.h"
#include "support/builders.h"
#include "support/pdftext.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestStatementBatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void safeFileName_data();
    void safeFileName();
    void oneFilePerCustomer();
    void combinedAndTicked();
    void cancelKeepsWhatWasWritten();
    void unwritable_data();
    void unwritable();

private:
    statementbatch::Request march(const QString &folder) const;
    // Recreated in init() before every test function and data row, so the files and rows of one
    // test never reach the next.
    std::unique_ptr<TestDb> m_db;
};

// March 2024: "A/B纸业" with a note and a voided one, "客户乙" with a note; "客户丙" only has a note in
// February.
void TestStatementBatch::init()
{
    m_db = std::make_unique<TestDb>();
    QVERIFY(m_db->ok());
    const QSqlDatabase db = m_db->db();
    // The company name is set so that the statement header can be looked for in the printed text.
    m_db->exec(QStringLiteral("UPDATE 销货单位 SET 中文名称 = '宏达纸品厂'"));
    const auto note = [&](const QString &no, const QString &date, const QString &customer,
                          const QString &status, double amount) {
        build::note(db, no,
                    {{QStringLiteral("日期2"), date},
                     {QStringLiteral("客户名称"), customer},
                     {QStringLiteral("状态"), status}});
        build::noteLine(db, no, 1,
                        {{QStringLiteral("名称"), QStringLiteral("纸箱")},
                         {QStringLiteral("数量"), 10},
                         {QStringLiteral("金额"), amount}});
    };
    // The customers get rows of their own; 客户丙's only note is dated February, which is what makes
    // skippedEmpty 1 for a March request.
    for (const char *name : {"A/B纸业", "客户乙", "客户丙"})
        build::customer(db, QString::fromUtf8(name));
    note(QStringLiteral("N1"), QStringLiteral("2024-03-05"), QStringLiteral("A/B纸业"),
         QStringLiteral("已打印"), 123.5);
    note(QStringLiteral("N2"), QStringLiteral("2024-03-06"), QStringLiteral("A/B纸业"),
         QStringLiteral("已作废"), 9876);
    note(QStringLiteral("N3"), QStringLiteral("2024-03-31"), QStringLiteral("客户乙"),
         QStringLiteral("未打印"), 45);
    note(QStringLiteral("N4"), QStringLiteral("2024-02-29"), QStringLiteral("客户丙"),
         QStringLiteral("已打印"), 77);
}

// Leaves every other request field at its default, which oneFilePerCustomer shows to mean every
// customer, each in a file of its own.
statementbatch::Request TestStatementBatch::march(const QString &folder) const
{
    statementbatch::Request r;
    r.range.from = QDate(2024, 3, 1);
    r.range.to = QDate(2024, 3, 31);
    r.folder = folder;
    return r;
}

void TestStatementBatch::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "客户甲"
                           << "客户甲";
    QTest::newRow("windows specials") << "a\\b/c:d*e?f\"g<h>i|j"
                                      << "a_b_c_d_e_f_g_h_i_j";
    // Control characters are replaced rather than dropped, so the trailing newline leaves a
    // trailing underscore.
    QTest::newRow("control chars") << QStringLiteral("甲\t乙\n") << "甲_乙_";
    // Trailing dots and spaces are stripped even when they alternate.
    QTest::newRow("trailing dots and spaces") << "客户. . "
                                              << "客户";
    // A reserved device name gets a leading underscore even with an extension after it.
    QTest::newRow("device name") << "con.pdf"
                                 << "_con.pdf";
    // When stripping leaves nothing, a single underscore stands in so the file still has a name.
    QTest::newRow("nothing left") << " .."
                                  << "_";
}

void TestStatementBatch::safeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(statementbatch::safeFileName(name), expected);
}

// Each customer with a note in the range gets its own file under a safe name, holding its own
// lines only and not the voided note; a customer without a note in the range is counted, not printed.
void TestStatementBatch::oneFilePerCustomer()
{
    // Reading the PDFs back needs pdftotext on the path; without it the test is skipped rather
    // than failed.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // The folder sits two levels deep and is not made by the test, so print() has to create it.
    const QString folder = QDir(m_db->dir()).filePath(QStringLiteral("对账单/三月"));
    const auto done = statementbatch::print(m_db->db(), march(folder));
    QVERIFY2(done.ok(), qPrintable(done.error()));
    // Two files: A/B纸业 and 客户乙 have March notes, while 客户丙 has only a February one and is counted
    // as skipped.
    QCOMPARE(done.value().written, 2);
    QCOMPARE(done.value().skippedEmpty, 1);
    QVERIFY(!done.value().cancelled);
    // The slash in A/B纸业 became an underscore, and the range is written into the name as
    // yyyyMMdd-yyyyMMdd.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"A_B纸业_20240301-20240331_对账单.pdf", "客户乙_20240301-20240331_对账单.pdf"}));

    const QString ab = pdfText(QDir(folder).filePath(QStringLiteral("A_B纸业_20240301-20240331_对账单.pdf")));
    // 123.5 prints with two decimals, and a range inside March gives the heading (2024年03月).
    QVERIFY2(ab.contains(QStringLiteral("A/B纸业")) && ab.contains(QStringLiteral("123.50")) &&
                 ab.contains(QStringLiteral("宏达纸品厂")) && ab.contains(QStringLiteral("(2024年03月)")),
             qPrintable(ab));
    // 9876 is the voided N2's amount and 45.00 belongs to 客户乙, so neither may appear in A/B纸业's
    // file.
    QVERIFY2(!ab.contains(QStringLiteral("9876")) && !ab.contains(QStringLiteral("45.00")), qPrintable(ab));
    const QString yi = pdfText(QDir(folder).filePath(QStringLiteral("客户乙_20240301-20240331_对账单.pdf")));
    QVERIFY2(yi.contains(QStringLiteral("客户乙")) && yi.contains(QStringLiteral("45.00")) &&
                 !yi.contains(QStringLiteral("123.50")),
             qPrintable(yi));
}

// One combined file for the ticked customers: a ticked customer without notes is skipped.
void TestStatementBatch::combinedAndTicked()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // An empty folder with combinedPdf set asks for one file; only 客户乙 and 客户丙 are ticked, so
    // A/B纸业 must be left out though it has March notes.
    statementbatch::Request r = march(QString());
    r.combinedPdf = QDir(m_db->dir()).filePath(QStringLiteral("月结.pdf"));
    r.customers = QStringList{"客户乙", "客户丙"};
    const auto done = statementbatch::print(m_db->db(), r);
    QVERIFY2(done.ok(), qPrintable(done.error()));
    // 客户丙 has no note in March and is skipped, so one customer is written and files lists only the
    // combined path.
    QCOMPARE(done.value().written, 1);
    QCOMPARE(done.value().skippedEmpty, 1);
    QCOMPARE(done.value().files, QStringList{r.combinedPdf});
    const QString text = pdfText(r.combinedPdf);
    QVERIFY2(text.contains(QStringLiteral("客户乙")) && !text.contains(QStringLiteral("A/B纸业")),
             qPrintable(text));
}

void TestStatementBatch::cancelKeepsWhatWasWritten()
{
    const QString folder = QDir(m_db->dir()).filePath(QStringLiteral("out"));
    QList<int> seen;
    // The callback is called once, with 1 and 2, where 2 counts the customers with notes in range
    // rather than all three; returning false ends the run.
    const auto done = statementbatch::print(m_db->db(), march(folder), [&](int n, int total) {
        seen << n << total;
        return false;
    });
    QVERIFY2(done.ok(), qPrintable(done.error()));
    QCOMPARE(seen, (QList<int>{1, 2}));
    QVERIFY(done.value().cancelled);
    QCOMPARE(done.value().written, 1);
    // Only file names are checked here, so this test runs without pdftotext.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"A_B纸业_20240301-20240331_对账单.pdf"});
}

void TestStatementBatch::unwritable_data()
{
    QTest::addColumn<bool>("midway");
    QTest::newRow("folder is a file") << false;
    QTest::newRow("second file cannot be written") << true;
}

// A folder that cannot be written is named with the cause; a failure after the first file keeps it
// and says so.
void TestStatementBatch::unwritable()
{
    QFETCH(bool, midway);
    QString folder = QDir(m_db->dir()).filePath(QStringLiteral("out"));
    if (midway) {
        // A folder standing where the second file goes.
        QVERIFY(QDir().mkpath(QDir(folder).filePath(QStringLiteral("客户乙_20240301-20240331_对账单.pdf"))));
    } else {
        // A plain file named out takes the place of the folder; out/三月 cannot then be created
        // beneath it, so nothing is written.
        QFile f(folder);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        folder += QStringLiteral("/三月");
    }
    const auto done = statementbatch::print(m_db->db(), march(folder));
    QVERIFY(!done.ok());
    // In both cases the error names the folder as an absolute path with native separators.
    QVERIFY2(done.error().contains(QDir::toNativeSeparators(QDir(folder).absolutePath())),
             qPrintable(done.error()));
    // Only the failure after the first file mentions that one file was written, and only then does
    // that file exist.
    QCOMPARE(done.error().contains(QStringLiteral("已写好的 1 个文件")), midway);
    QCOMPARE(QFile::exists(QDir(folder).filePath(QStringLiteral("A_B纸业_20240301-20240331_对账单.pdf"))),
             midway);
}

QTEST_MAIN(TestStatementBatch)
#include "tst_statementbatch.moc"
