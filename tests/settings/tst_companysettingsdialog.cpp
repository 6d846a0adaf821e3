/*
 * Drives CompanySettingsDialog through its widgets, found by object name, and checks what it
 * stores and where the stored values end up. The tests cover which login right makes the company
 * fields editable, saving the company block and logo and seeing them in an exported PDF, the save
 * prompt when closing with changes, logo loading and scaling, rich-text remarks that print as
 * plain words, and restarting the numbering period when the rule changes. Message boxes go through
 * t.messages(), which records what was shown and gives the answer the test set in advance.
 */
#include "issue/notepdfexport.h"
#include "issue/noteprintdata.h"
#include "settings/companysettingsdialog.h"
#include "settings/settingspictures.h"
#include "store/settingsrecord.h"
#include "support/builders.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextEdit>
#include <QtTest>

namespace
{

// Writes a solid dark red picture of the given size; the file type comes from the suffix. Returns
// an empty string if saving fails.
QString writePicture(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    return image.save(path) ? path : QString();
}

// Replaces the whole text of a named line edit: selectAll first, so the typed text overwrites
// rather than appends.
void type(CompanySettingsDialog &form, const char *box, const QString &text)
{
    auto *edit = form.findChild<QLineEdit *>(QString::fromUtf8(box));
    QVERIFY2(edit, box);
    edit->selectAll();
    // One key press carrying the whole text, as an input method delivers Chinese.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text, Qt::NoModifier);
}

} // namespace

class TestCompanySettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void companyDetailsByRight_data();
    void companyDetailsByRight();
    void companyDetailsReachThePdf();
    void closingAsksAboutUnsavedChanges_data();
    void closingAsksAboutUnsavedChanges();
    void logoPictures();
    void noteRemarkKeepsFormatting();
    void ruleChangeRestartsPeriod();
};

void TestCompanySettings::companyDetailsByRight_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("editable");
    QTest::newRow("管理") << "管理" << true;
    QTest::newRow("财务") << "财务" << false;
    QTest::newRow("操作") << "操作" << false;
}

// Only the 管理 right may edit the company fields; a typed key marks the form changed only when the
// boxes are editable.
void TestCompanySettings::companyDetailsByRight()
{
    QFETCH(QString, right);
    QFETCH(bool, editable);
    TestDb t;
    t.loginAs("someone", right);
    CompanySettingsDialog form(t.ctx());
    form.show();
    for (const char *box : {"中文名称", "公司地址", "公司电话", "qq"})
        QCOMPARE(form.findChild<QLineEdit *>(QString::fromUtf8(box))->isReadOnly(), !editable);
    QTest::keyClicks(form.findChild<QLineEdit *>("公司地址"), "X");
    QCOMPARE(form.hasUnsavedChanges(), editable);
}

// A manager fills in the company block and the logo; a note exported from the command line then
// prints them.
void TestCompanySettings::companyDetailsReachThePdf()
{
    TestDb t;
    CompanySettingsDialog form(t.ctx());
    // Counts settingsSaved so the test can check OK emits it exactly once.
    QSignalSpy saved(&form, &CompanySettingsDialog::settingsSaved);
    form.show();
    type(form, "中文名称", QStringLiteral("鸿运纸品有限公司"));
    type(form, "公司地址", QStringLiteral("东莞市振安路8号"));
    type(form, "公司电话", QStringLiteral("0769-85550001"));
    form.addLogo(writePicture(t.dir() + "/logo.png", 120, 60));
    form.findChild<QCheckBox *>("是否打印标志")->setChecked(true);
    form.findChild<QPushButton *>("okButton")->click();
    // OK shows a confirmation, then closes the form.
    QCOMPARE(t.messages().lastText(), QStringLiteral("资料已经保存!"));
    QCOMPARE(saved.count(), 1);
    QVERIFY(!form.isVisible());
    const SettingsRecord r = SettingsRecord::load(t.db());
    QCOMPARE(r.text("中文名称"), QStringLiteral("鸿运纸品有限公司"));
    // The stored logo must decode as a picture, not just be non-empty.
    QVERIFY(!QImage::fromData(r.blob("公司图标")).isNull());

    build::note(t.db(), "2024030001", {{"总金额", 12.5}});
    build::noteLine(t.db(), "2024030001", 1, {{"名称", "五层纸箱"}, {"数量", 5.0}});
    const QString pdf = t.dir() + "/note.pdf";
    // An empty format name is passed, so the export runs with no format named by the caller.
    const Status s = exportStoredNotePdf(t.ctx(), "2024030001", QString(), pdf);
    QVERIFY2(s.ok(), qPrintable(s.error()));
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed: the PDF text is not checked");
    QProcess p;
    p.start(pdftotext, {pdf, "-"});
    // Waits up to 30 seconds for pdftotext, which writes the text to standard output because of
    // the - argument.
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(text.contains(QStringLiteral("鸿运纸品有限公司")), qPrintable(text.left(400)));
    QVERIFY2(text.contains(QStringLiteral("东莞市振安路8号")), qPrintable(text.left(600)));
    QVERIFY(text.contains(QStringLiteral("0769-85550001")));
}

void TestCompanySettings::closingAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("stored");
    // Rows: changed and answered yes stores; changed and answered no does not; unchanged asks
    // nothing and stores nothing.
    QTest::newRow("yes") << true << true << true;
    QTest::newRow("no") << true << false << false;
    QTest::newRow("nothing changed") << false << true << false;
}

void TestCompanySettings::closingAsksAboutUnsavedChanges()
{
    QFETCH(bool, change);
    QFETCH(bool, answer);
    QFETCH(bool, stored);
    TestDb t;
    CompanySettingsDialog form(t.ctx());
    form.show();
    if (change)
        form.findChild<QCheckBox *>("是否删除")->click();
    t.messages().answer(answer);
    form.close();
    // Asked means the first message shown is the save prompt.
    const bool asked = !t.messages().shown().isEmpty() &&
                       t.messages().shown().first().text == QStringLiteral("您修改了这笔记录,要保存吗?");
    QCOMPARE(asked, change);
    QCOMPARE(SettingsRecord::load(t.db()).flag("是否删除"), stored);
    QVERIFY(!form.isVisible());
}

// Checks that bad or missing files are refused, that picture sizes are handled, and that removing
// the logo clears the stored blob.
void TestCompanySettings::logoPictures()
{
    TestDb t;
    const QString junk = t.dir() + "/logo.png";
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A file that starts like a GIF header but has no picture data after it.
    f.write("GIF89a but not really");
    f.close();
    QVERIFY(!settingspictures::logoFromFile(junk));
    QVERIFY(!settingspictures::logoFromFile(t.dir() + "/missing.png"));

    // A small picture is kept as it is; a large one is scaled down to fit.
    const QString small = writePicture(t.dir() + "/small.png", 200, 100);
    QFile smallFile(small);
    QVERIFY(smallFile.open(QIODevice::ReadOnly));
    // A 200 × 100 picture comes back byte for byte unchanged.
    QCOMPARE(settingspictures::logoFromFile(small).value(), smallFile.readAll());
    const auto large = settingspictures::logoFromFile(writePicture(t.dir() + "/large.jpg", 3000, 1500));
    QVERIFY(large.ok());
    const QImage scaled = QImage::fromData(large.value());
    // 3000 × 1500 becomes 600 × 300, keeping the 2:1 shape.
    QCOMPARE(scaled.size(), QSize(600, 300));

    // Puts a stored value in place first, so the later checks can show that a rejected file leaves
    // it alone and removal clears it.
    QVERIFY(t.exec("UPDATE 销货单位 SET 公司图标 = :p", {{":p", QByteArray("old")}}));
    CompanySettingsDialog form(t.ctx());
    form.show();
    form.addLogo(junk);
    // A rejected file shows a message and leaves the form with no unsaved changes.
    QVERIFY(t.messages().lastText().contains(QStringLiteral("公司标志没有改变")));
    QVERIFY(!form.hasUnsavedChanges());
    form.removeLogo();
    QVERIFY(form.confirm());
    // After removing the logo and saving, the stored icon column is NULL, not empty bytes.
    QVERIFY(t.value("SELECT 公司图标 FROM 销货单位").isNull());
}

void TestCompanySettings::noteRemarkKeepsFormatting()
{
    TestDb t;
    CompanySettingsDialog form(t.ctx());
    form.show();
    auto *remark = form.findChild<QTextEdit *>("送货单备注");
    // Plain text is stored as typed, with no markup added.
    remark->setPlainText(QStringLiteral("货物当面点清"));
    QVERIFY(form.confirm());
    QCOMPARE(SettingsRecord::load(t.db()).text("送货单备注"), QStringLiteral("货物当面点清"));

    remark->selectAll();
    // Focus is moved to the button before clicking so the click lands as a user's would while the
    // text stays selected.
    form.findChild<QWidget *>("boldButton")->setFocus();
    QTest::mouseClick(form.findChild<QWidget *>("boldButton"), Qt::LeftButton);
    QVERIFY(form.confirm());
    const QString stored = SettingsRecord::load(t.db()).text("送货单备注");
    // Bold selected text makes the stored remark rich text carrying a font-weight style.
    QVERIFY2(Qt::mightBeRichText(stored) && stored.contains("font-weight"), qPrintable(stored));

    // A printed note shows the words; the template's text object has no formatting of its own.
    build::note(t.db(), "2024030001");
    const auto data = NotePrintData::storedNote(t.ctx(), "2024030001");
    QVERIFY(data.ok());
    // The print data holds the remark's words without the markup.
    QCOMPARE(data.value().objects.value("shdbz"), QStringLiteral("货物当面点清"));
}

// Changing the rule here starts its period as the system settings window does, so that a day
// prefix does not linger for the rest of the month after switching to the month rule.
void TestCompanySettings::ruleChangeRestartsPeriod()
{
    TestDb t;
    // Starts from the day rule with a period that carries a day, 20240305.
    QVERIFY(t.exec("UPDATE 销货单位 SET 月天格式 = '每天从1开始'"));
    QVERIFY(t.exec("UPDATE djno SET 送货单日期 = '20240305'"));
    CompanySettingsDialog form(t.ctx());
    form.show();
    form.findChild<QRadioButton *>("rule0")->click();
    QVERIFY(form.confirm());
    // Switching to rule0 and saving cuts the period back to its month, 202403.
    QCOMPARE(t.value("SELECT 送货单日期 FROM djno").toString(), QStringLiteral("202403"));
    // Saving other settings leaves the period alone.
    QVERIFY(t.exec("UPDATE djno SET 送货单日期 = '202402'"));
    // Ticking an unrelated box makes the form dirty without touching the rule.
    form.findChild<QCheckBox *>("是否追加")->click();
    QVERIFY(form.confirm());
    QCOMPARE(t.value("SELECT 送货单日期 FROM djno").toString(), QStringLiteral("202402"));
}

QTEST_MAIN(TestCompanySettings)
#include "tst_companysettingsdialog.moc"
