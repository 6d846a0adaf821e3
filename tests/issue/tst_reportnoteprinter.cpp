/*
 * Tests the report note printer through a subclass that replaces its dialog, preview and printer
 * hooks with a script. Each test sets which format names get typed and printed, whether the
 * preview answers print, and what the printer returns, then reads back what was rendered. Each
 * Fixture holds one customer, one product with stock 100 and one working line of 10 units. Tests
 * drive IssueService or the printer's stored-note methods, then check the database. Whenever a
 * window would be up, a second program tries to write to the database file, and neverBlocked
 * requires every such attempt to succeed.
 */
#include "issue/issueservice.h"
#include "issue/notepdfexport.h"
#include "issue/printformatdialog.h"
#include "issue/printformatservice.h"
#include "issue/reportnoteprinter.h"
#include "store/settingsrecord.h"
#include "support/builders.h"
#include "support/otherprogram.h"
#include "support/rowtext.h"
#include "support/testdb.h"

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

namespace
{

const QString Customer = QStringLiteral("华联超市");

// The real printer with the dialog, preview and printer replaced by a script: the dialog gets the
// listed formats typed and printed one after the other, then it is closed. Whenever a window would
// be up, another program tries to write to the same file.
class ScriptedPrinter : public ReportNotePrinter
{
public:
    // The database path is kept so each hook can point the other program at the same file.
    explicit ScriptedPrinter(TestDb &t) : ReportNotePrinter(t.ctx()), m_path(t.path()) {}

    // Each name is typed into the "bbmc" field and printed with "dy", in order; an empty list
    // closes the dialog without printing anything.
    QStringList formats;
    // Returned by showPreview: true stands for the clerk pressing print in the preview.
    bool printFromPreview = true;
    // A test sets a failure here to act as a printer that refuses the job.
    Status printerAnswer = Status::success();
    QString defaultToSet; // typed and stored with "设为默认打印" first, when not empty

    // One entry per dialog run, so the size also counts how often a dialog came up.
    QList<PrintFormatDialog::Mode> modes;
    QStringList sources;
    // Every document that reached the preview or the printer, in call order; tests read the last
    // one.
    QList<RenderedDocument> previews;
    QList<RenderedDocument> printed;
    QStringList blocked;          // what kept the other program from writing, one entry per window
    QVariant defaultSeenByOthers; // 默认格式 as the other program read it right after the click

protected:
    // The order matters: the write probe runs while the dialog is shown. The default is set before
    // any format is printed. reject() ends the run the way closing the window would.
    void runDialog(PrintFormatDialog &dialog) override
    {
        modes << dialog.mode();
        sources << dialog.source();
        dialog.show();
        blocked << otherprogram::write(m_path);
        if (!defaultToSet.isEmpty()) {
            dialog.findChild<QLineEdit *>(QStringLiteral("bbmc"))->setText(defaultToSet);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("szmr")), Qt::LeftButton);
            // Read by the other program straight after the click, so it shows the default only if
            // the click committed it at once.
            defaultSeenByOthers = otherprogram::read(m_path, QStringLiteral("SELECT 默认格式 FROM 销货单位"));
        }
        for (const QString &format : formats) {
            dialog.findChild<QLineEdit *>(QStringLiteral("bbmc"))->setText(format);
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("dy")), Qt::LeftButton);
        }
        dialog.reject();
    }
    bool showPreview(const RenderedDocument &doc) override
    {
        previews << doc;
        blocked << otherprogram::write(m_path);
        return printFromPreview;
    }
    Status sendToPrinter(const RenderedDocument &doc) override
    {
        printed << doc;
        blocked << otherprogram::write(m_path);
        return printerAnswer;
    }

private:
    QString m_path;
};

// Every window came up with the database free for other programs.
bool neverBlocked(const ScriptedPrinter &printer)
{
    // An empty entry means the other program's write went through; the first reason found is
    // logged, and the check fails.
    for (const QString &why : printer.blocked)
        if (!why.isEmpty()) {
            qWarning() << why;
            return false;
        }
    return true;
}

// Returns the first text of the named field on the first page that has one. "<absent>" marks a
// missing field, which differs from a field present but empty, such as the m6 checks that expect
// QString().
QString textOf(const RenderedDocument &doc, const QString &name)
{
    for (const RenderedPage &page : doc.pages)
        if (!page.texts(name).isEmpty())
            return page.texts(name).first();
    return QStringLiteral("<absent>");
}

// The note counter starts at 1 for 202403, so the first save gets 2024030001. The line is 10 ×
// 5.67 = 56.7 against stock 100, so any save leaves 90 in stock.
struct Fixture {
    TestDb t;
    int psid = 0;

    Fixture()
    {
        t.exec(QStringLiteral("UPDATE djno SET 送货单号 = 1, 送货单日期 = '202403'"));
        psid =
            build::customer(t.db(), Customer, 0, {{QStringLiteral("送货地址"), QStringLiteral("广州天河")}});
        build::product(t.db(), QStringLiteral("ZX1"), {{QStringLiteral("库存"), 100.0}});
        build::workingLine(t.db(), psid, Customer,
                           {{QStringLiteral("商品编号"), QStringLiteral("ZX1")},
                            {QStringLiteral("名称"), QStringLiteral("五层纸箱")},
                            {QStringLiteral("数量"), 10.0},
                            {QStringLiteral("售价"), 5.67},
                            {QStringLiteral("金额"), 56.7}});
    }

    // shownNumber matches the counter, so the saved number should equal what the screen showed.
    IssueRequest request() const
    {
        IssueRequest r;
        r.customerId = psid;
        r.customerName = Customer;
        r.shownNumber = QStringLiteral("2024030001");
        r.noteDate = QDate(2024, 3, 5);
        return r;
    }
};

} // namespace

class TestReportNotePrinter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void previewPrintOutcome_data();
    void previewPrintOutcome();
    void directPrint_data();
    void directPrint();
    void defaultFormatSetWhilePrintingStands();
    void storedNoteFromTheRecords();
    void exportStoredNote_data();
    void exportStoredNote();
    void printsCountedAndReprintsMarked();
};

void TestReportNotePrinter::previewPrintOutcome_data()
{
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<bool>("printFromPreview");
    QTest::addColumn<int>("previews");
    QTest::addColumn<int>("outcome");

    const int printed = int(NotePrinter::Outcome::Printed);
    const int closed = int(NotePrinter::Outcome::Closed);
    QTest::newRow("printed") << QStringList{"Lumbra格式(套打)"} << true << 1 << printed;
    QTest::newRow("preview closed") << QStringList{"送货单"} << false << 1 << closed;
    // No format typed: the dialog is just closed, so there is no preview and the outcome is
    // Closed.
    QTest::newRow("dialog closed") << QStringList{} << true << 0 << closed;
    // A name with no template prints nothing and says nothing; the clerk picks another.
    QTest::newRow("unknown, then a format") << QStringList{"无此格式", "Pavrin格式"} << true << 1 << printed;
}

void TestReportNotePrinter::previewPrintOutcome()
{
    QFETCH(QStringList, formats);
    QFETCH(bool, printFromPreview);
    Fixture f;
    ScriptedPrinter printer(f.t);
    printer.formats = formats;
    printer.printFromPreview = printFromPreview;
    const Result<IssueOutcome> saved = IssueService(f.t.ctx(), &printer).previewPrint(f.request());
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    // A save always opens exactly one dialog in Print mode, with source "z"; stored notes use "s".
    QCOMPARE(printer.modes, QList<PrintFormatDialog::Mode>{PrintFormatDialog::Mode::Print});
    QCOMPARE(printer.sources, QStringList{QStringLiteral("z")});
    QTEST(int(printer.previews.size()), "previews");
    QTEST(int(saved.value().printed), "outcome");
    QVERIFY(f.t.messages().shown().isEmpty());
    // One entry for the dialog plus one per preview: these preview flows are expected never to
    // reach sendToPrinter.
    QCOMPARE(printer.blocked.size(), 1 + printer.previews.size());
    QVERIFY(neverBlocked(printer));
    // Stored as printed whether or not anything came out, with its stock taken.
    QCOMPARE(f.t.value(QStringLiteral("SELECT 状态 FROM shd")).toString(), QStringLiteral("已打印"));
    QCOMPARE(f.t.value(QStringLiteral("SELECT 库存 FROM sp")).toDouble(), 90.0);
    if (!printer.previews.isEmpty()) {
        const RenderedDocument &doc = printer.previews.last();
        QCOMPARE(textOf(doc, QStringLiteral("shdno")), saved.value().number);
        // Either value passes, because the mxx field exists in some of these formats and not in
        // others.
        QCOMPARE(textOf(doc, QStringLiteral("mxx")) == QStringLiteral("<absent>") ||
                     textOf(doc, QStringLiteral("mxx")) == QStringLiteral("￥56.70"),
                 true);
    }
}

void TestReportNotePrinter::directPrint_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("printerWorks");
    QTest::newRow("default note") << "送货单" << true;
    QTest::newRow("fixed layout") << "Korvex格式(套打)" << true;
    QTest::newRow("printer refuses") << "送货单" << false;
}

// The default format is written to 销货单位 first, because direct printing opens no dialog to choose
// one.
void TestReportNotePrinter::directPrint()
{
    QFETCH(QString, format);
    QFETCH(bool, printerWorks);
    Fixture f;
    f.t.exec(QStringLiteral("UPDATE 销货单位 SET 默认格式 = :f"), {{QStringLiteral(":f"), format}});
    ScriptedPrinter printer(f.t);
    if (!printerWorks)
        printer.printerAnswer = Status::failure(QStringLiteral("没有可用的打印机。"));
    const Result<IssueOutcome> saved = IssueService(f.t.ctx(), &printer).directPrint(f.request());
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    QVERIFY(printer.modes.isEmpty()); // no dialog
    QCOMPARE(printer.printed.size(), 1);
    QVERIFY(neverBlocked(printer));
    // Stored with its stock taken whether or not the printer worked.
    QCOMPARE(f.t.value(QStringLiteral("SELECT 状态 FROM shd")).toString(), QStringLiteral("已打印"));
    QCOMPARE(f.t.value(QStringLiteral("SELECT 库存 FROM sp")).toDouble(), 90.0);
    // A refused printer still leaves a successful save: only the message reports the failure.
    if (!printerWorks) {
        QCOMPARE(saved.value().message, QStringLiteral("送货单已保存为 2024030001 号，但打印失败："
                                                       "没有可用的打印机；请在送货单记录中重新打印。"));
        return;
    }
    QVERIFY(saved.value().message.isEmpty());
    const RenderedDocument &doc = printer.printed.first();
    if (format == QStringLiteral("送货单")) {
        QCOMPARE(textOf(doc, QStringLiteral("shdno")), saved.value().number);
        // m6 is expected empty for the plain note but filled with "陆" in the fixed layout below.
        QCOMPARE(textOf(doc, QStringLiteral("m6")), QString()); // no digit boxes when printing directly
        QCOMPARE(textOf(doc, QStringLiteral("gslxr")), QString());
    } else {
        // The fixed layout writes the 56.70 total as the digits 5670, with no decimal point.
        QCOMPARE(textOf(doc, QStringLiteral("je1")), QStringLiteral("5670"));
        QCOMPARE(textOf(doc, QStringLiteral("m6")), QStringLiteral("陆"));
    }
}

// Setting a default from inside the print dialog must stand even though the note's own save is
// still in progress.
void TestReportNotePrinter::defaultFormatSetWhilePrintingStands()
{
    Fixture f;
    ScriptedPrinter printer(f.t);
    printer.defaultToSet = QStringLiteral("Tessil送货格式");
    const Result<IssueOutcome> saved = IssueService(f.t.ctx(), &printer).previewPrint(f.request());
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    // Committed at the click, for everyone, not held back with the note's save.
    QCOMPARE(printer.defaultSeenByOthers.toString(), QStringLiteral("Tessil送货格式"));
    // Confirmed through the settings loader too, not only by the other program's raw read.
    QCOMPARE(SettingsRecord::load(f.t.db()).defaultFormat(), QStringLiteral("Tessil送货格式"));
    QVERIFY(f.t.messages().shown().isEmpty());
}

void TestReportNotePrinter::storedNoteFromTheRecords()
{
    Fixture f;
    build::note(f.t.db(), QStringLiteral("2024020003"),
                {{QStringLiteral("日期"), QStringLiteral("2024年02月01日")},
                 {QStringLiteral("状态"), QStringLiteral("已打印")},
                 {QStringLiteral("总金额"), 12.5}});
    build::noteLine(f.t.db(), QStringLiteral("2024020003"), 1,
                    {{QStringLiteral("名称"), QStringLiteral("隔板")}});
    ScriptedPrinter printer(f.t);
    // The first name is refused with a message pointing elsewhere, so only the second one produces
    // a preview.
    printer.formats = {QStringLiteral("客户对账单"), QStringLiteral("Tessil收据格式")};
    QVERIFY(printer.printStoredNote(QStringLiteral("2024020003")));
    // "s" marks a stored note, against "z" for a note being saved.
    QCOMPARE(printer.sources, QStringList{QStringLiteral("s")});
    QVERIFY(neverBlocked(printer));
    QCOMPARE(f.t.messages().lastText(), QStringLiteral("客户对账单在统计报表打印！"));
    QCOMPARE(printer.previews.size(), 1);
    QCOMPARE(textOf(printer.previews.first(), QStringLiteral("p1")), QStringLiteral("隔板"));
    // The stored total of 12.5 is shown as ￥12.50, taken from the note, not recomputed from its
    // line.
    QCOMPARE(textOf(printer.previews.first(), QStringLiteral("mxx")), QStringLiteral("￥12.50"));
    // Printing a stored note leaves its status as it was.
    QCOMPARE(f.t.value(QStringLiteral("SELECT 状态 FROM shd")).toString(), QStringLiteral("已打印"));

    printer.formats.clear();
    // With formats cleared, the management dialog opens and closes without printing.
    printer.manageFormats();
    QCOMPARE(printer.modes.last(), PrintFormatDialog::Mode::Manage);
}

void TestReportNotePrinter::exportStoredNote_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("error");
    QTest::newRow("default format") << "2024020003"
                                    << ""
                                    << "";
    QTest::newRow("named format") << "2024020003"
                                  << "Pavrin格式"
                                  << "";
    QTest::newRow("unknown note") << "2099"
                                  << ""
                                  << "找不到送货单“2099”。";
    QTest::newRow("unknown format") << "2024020003"
                                    << "无此格式"
                                    << "找不到打印格式“无此格式”（或该格式是空的）。";
}

void TestReportNotePrinter::exportStoredNote()
{
    QFETCH(QString, number);
    QFETCH(QString, format);
    QFETCH(QString, error);
    Fixture f;
    build::note(f.t.db(), QStringLiteral("2024020003"),
                {{QStringLiteral("日期"), QStringLiteral("2024年02月01日")},
                 {QStringLiteral("客户名称"), QStringLiteral("九州物流")},
                 {QStringLiteral("状态"), QStringLiteral("未打印")}});
    build::noteLine(f.t.db(), QStringLiteral("2024020003"), 1,
                    {{QStringLiteral("商品编号"), QStringLiteral("ZX1")}, {QStringLiteral("数量"), 4.0}});
    const QString pdf = f.t.dir() + QStringLiteral("/note.pdf");
    // The note starts as 未打印 with stock 100, so any movement caused by the export would show in
    // the checks below.
    const Status s = exportStoredNotePdf(f.t.ctx(), number, format, pdf);
    // Printing a stored note from the command line moves neither stock nor status.
    QCOMPARE(f.t.value(QStringLiteral("SELECT 状态 FROM shd")).toString(), QStringLiteral("未打印"));
    QCOMPARE(f.t.value(QStringLiteral("SELECT 库存 FROM sp")).toDouble(), 100.0);
    if (!error.isEmpty()) {
        QCOMPARE(s.error(), error);
        // On failure no PDF file may be left behind.
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    QVERIFY2(s.ok(), qPrintable(s.error()));
    // The size check only confirms a real document was written; the text itself is checked with
    // pdftotext when it is present.
    QVERIFY(QFile(pdf).size() > 1000);
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed: the PDF text is not checked");
    QProcess p;
    p.start(pdftotext, {pdf, QStringLiteral("-")});
    // Waits at most 30 seconds for pdftotext before failing.
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("2024020003")), qPrintable(text.left(300)));
    QVERIFY(text.contains(QStringLiteral("九州物流")));
}

// The save's print is the first; each print from the records after it is marked with its number,
// in every copy, and counted only when it came out of the preview.
void TestReportNotePrinter::printsCountedAndReprintsMarked()
{
    Fixture f;
    PrintFormatService formats(f.t.ctx());
    notecopies::Setting copies;
    copies.copies = 2;
    // Two copies: the first captioned 白联, the second left empty so it falls back to "第二联 客户", as
    // the marks below expect.
    copies.captions = QStringList{QStringLiteral("白联"), QString()};
    QVERIFY(formats.setCopies(QStringLiteral("送货单"), copies).ok());
    ScriptedPrinter printer(f.t);
    printer.formats = QStringList{QStringLiteral("送货单")};
    const Result<IssueOutcome> saved = IssueService(f.t.ctx(), &printer).previewPrint(f.request());
    QVERIFY2(saved.ok(), qPrintable(saved.error()));
    const QString number = saved.value().number;
    // Count and time of the last print, joined as "count|time" by rowText.
    const auto printCount = [&] {
        return rowText(f.t.db(), QStringLiteral("SELECT 打印次数, 打印时间 FROM shd"));
    };
    // One "caption|reprint mark" string per page of the last preview, one page per copy.
    const auto marks = [&] {
        QStringList out;
        for (const RenderedPage &page : printer.previews.last().pages)
            out << page.texts(QStringLiteral("lmc")).join(QString()) + QLatin1Char('|') +
                       page.texts(QStringLiteral("bdbj")).join(QString());
        return out;
    };
    QCOMPARE(marks(), (QStringList{"白联|", "第二联 客户|"}));
    // The save's own print is count 1, at the fixture clock's 10:00 on the note date, and carries
    // no reprint mark.
    QCOMPARE(printCount(), QStringLiteral("1|2024-03-05 10:00:00"));

    // The clock moves so that the print time visibly changes when a reprint is counted.
    f.t.setNow(QDateTime(QDate(2024, 3, 6), QTime(8, 30)));
    QVERIFY(printer.printStoredNote(number));
    QCOMPARE(marks(), (QStringList{"白联|补打 第2次", "第二联 客户|补打 第2次"}));
    QCOMPARE(printCount(), QStringLiteral("2|2024-03-06 08:30:00"));

    printer.printFromPreview = false;
    // Declining the preview makes printStoredNote return false. The preview was still rendered
    // with mark 3, but the count and time stay at 2 and 08:30.
    QVERIFY(!printer.printStoredNote(number));
    QCOMPARE(marks(), (QStringList{"白联|补打 第3次", "第二联 客户|补打 第3次"}));
    QCOMPARE(printCount(), QStringLiteral("2|2024-03-06 08:30:00"));

    // With reprint marking off, the mark field is empty, yet the print is still counted, giving 3.
    QVERIFY(formats.setReprintMarked(false).ok());
    printer.printFromPreview = true;
    QVERIFY(printer.printStoredNote(number));
    QCOMPARE(marks(), (QStringList{"白联|", "第二联 客户|"}));
    QCOMPARE(printCount(), QStringLiteral("3|2024-03-06 08:30:00"));
    QVERIFY(f.t.messages().shown().isEmpty());
}

// QTEST_MAIN gives a full application, which the dialog's widgets need.
QTEST_MAIN(TestReportNotePrinter)
#include "tst_reportnoteprinter.moc"
