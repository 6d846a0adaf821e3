/*
 * Qt Test cases open SystemSettingsDialog on a fresh TestDb with TemplateDesigner::storedOpener,
 * work its controls by object name and press okButton. They then check what was saved through
 * SettingsRecord::load, raw queries and the messages the dialog showed. The cases cover the
 * numbering rule and the number it yields next, the default print format and a switch, the
 * background picture, a save that fails partway, and the design menu that opens stored templates
 * in ReportDesignerWindow.
 */
#include "documents/templatestore.h"
#include "issue/notenumbering.h"
#include "issue/templatedesigner.h"
#include "platform/report/reportdesignerwindow.h"
#include "settings/systemsettingsdialog.h"
#include "store/settingsrecord.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class TestSystemSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numberingRuleRoundTrip_data();
    void numberingRuleRoundTrip();
    void defaultFormatAndSwitches();
    void backgroundPicture();
    void failedSaveChangesNothing();
    void anyStoredTemplateOpensInTheDesigner();
};

// Each row gives the radio button index, the rule text expected in SettingsRecord, the period key
// expected in djno and the next note number; for example the monthly rule stores a year-and-month
// key and the next number appends counter 7 padded to four digits, 0007.
void TestSystemSettings::numberingRuleRoundTrip_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("next");
    // Counter 7 and custom prefix SH- throughout; the counter itself is not reset.
    QTest::newRow("每月从1开始") << 0 << "每月从1开始"
                                 << "201207"
                                 << "2012070007";
    QTest::newRow("每天从1开始") << 1 << "每天从1开始"
                                 << "20120706"
                                 << "201207060007";
    QTest::newRow("自定前缀") << 2 << "自定格式"
                              << ""
                              << "SH-0007";
    QTest::newRow("分月累加") << 3 << "分月累加"
                              << "201207"
                              << "2012070007";
}

// Fixes the clock, presets the counter and an older period key, picks one rule, types the prefix
// SH- and saves, then draws the next number with NoteNumbering.
void TestSystemSettings::numberingRuleRoundTrip()
{
    QFETCH(int, item);
    QFETCH(QString, stored);
    QFETCH(QString, key);
    QFETCH(QString, next);
    TestDb t;
    t.setNow(QDateTime(QDate(2012, 7, 6), QTime(9, 0)));
    // The stored key belongs to an older month than the clock's, so the expected keys show that
    // saving rewrites it for the current period, or empties it for the custom prefix rule.
    QVERIFY(t.exec("UPDATE djno SET 送货单号 = 7, 送货单日期 = '201001'"));
    SystemSettingsDialog form(t.ctx(), TemplateDesigner::storedOpener(t.ctx()));
    form.show();
    form.findChild<QRadioButton *>(QStringLiteral("rule%1").arg(item))->click();
    auto *prefix = form.findChild<QLineEdit *>("自定格式");
    // Cleared first so the prefix is exactly SH- whatever was stored before.
    prefix->clear();
    QTest::keyClicks(prefix, "SH-");
    form.findChild<QPushButton *>("okButton")->click();
    QCOMPARE(t.messages().lastText(), QStringLiteral("设置已保存！"));
    QCOMPARE(SettingsRecord::load(t.db()).numberingRule(), stored);
    QCOMPARE(t.value("SELECT 送货单日期 FROM djno").toString(), key);

    // settleNext returns a status wrapping an optional, so ok() and has_value() are both checked
    // before dereferencing.
    const auto number = NoteNumbering(t.ctx()).settleNext();
    QVERIFY(number.ok());
    QVERIFY(number.value().has_value());
    QCOMPARE(*number.value(), next);
}

void TestSystemSettings::defaultFormatAndSwitches()
{
    TestDb t;
    // A repeated template name, each row with a one-byte bc, makes the distinct count smaller than
    // the row count, so a combo showing duplicates would fail the count below.
    QVERIFY(t.exec("INSERT INTO bbmc (报表名称, bc) VALUES ('A格式', :b1), ('B格式', :b2), ('A格式', :b3)",
                   {{":b1", QByteArray(1, 0)}, {":b2", QByteArray(1, 0)}, {":b3", QByteArray(1, 0)}}));
    SystemSettingsDialog form(t.ctx(), TemplateDesigner::storedOpener(t.ctx()));
    form.show();
    auto *formats = form.findChild<QComboBox *>("formatBox");
    // Each delivery-note format once; the labels, orders and statements print no note.
    QCOMPARE(formats->count(), t.value("SELECT COUNT(DISTINCT 报表名称) FROM bbmc WHERE 报表名称 NOT IN " +
                                       TemplateStore::otherDocumentsSql())
                                   .toInt());
    QCOMPARE(formats->findText("客户对账单"), -1);
    // findText gives -1 when the name is absent, which would make the checks below fail.
    const int b = formats->findText("B格式");
    formats->setCurrentIndex(b);
    // setCurrentIndex does not emit activated, which Qt sends only on user choice, so it is
    // emitted by hand to run the handler that copies the name into 默认格式.
    Q_EMIT formats->activated(b);
    QCOMPARE(form.findChild<QLineEdit *>("默认格式")->text(), QStringLiteral("B格式"));
    form.findChild<QCheckBox *>("是否提示扣库存")->click();
    form.findChild<QPushButton *>("okButton")->click();
    const SettingsRecord r = SettingsRecord::load(t.db());
    QCOMPARE(r.defaultFormat(), QStringLiteral("B格式"));
    QVERIFY(r.flag("是否提示扣库存"));
    // The numbering rule was not touched, and saving keeps it at 每月从1开始.
    QCOMPARE(r.numberingRule(), QStringLiteral("每月从1开始"));
}

void TestSystemSettings::backgroundPicture()
{
    TestDb t;
    // The file has a picture extension but text content, so reading it as an image fails.
    const QString bad = t.dir() + "/背景.jpg";
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    const QString good = t.dir() + "/背景.png";
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(good));

    SystemSettingsDialog form(t.ctx(), TemplateDesigner::storedOpener(t.ctx()));
    QSignalSpy saved(&form, &SystemSettingsDialog::settingsSaved);
    form.show();
    // A file that cannot be read as a picture is refused with a message and leaves 更换背景 empty.
    form.setBackground(bad);
    QVERIFY(t.messages().lastText().contains(QStringLiteral("不是可以读取的图片")));
    QVERIFY(form.findChild<QLineEdit *>("更换背景")->text().isEmpty());
    form.setBackground(good);
    form.findChild<QPushButton *>("okButton")->click();
    QCOMPARE(SettingsRecord::load(t.db()).text("更换背景"), good);
    // settingsSaved fires once per save and carries the background path as its first argument.
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().first().toString(), good);
}

void TestSystemSettings::failedSaveChangesNothing()
{
    TestDb t;
    const QStringList tables{"销货单位", "djno"};
    // Text snapshot of both tables, compared after the failed save to show that nothing was
    // written to either.
    const QString before = fault::snapshot(t.db(), tables);
    SystemSettingsDialog form(t.ctx(), TemplateDesigner::storedOpener(t.ctx()));
    form.show();
    form.findChild<QRadioButton *>("rule1")->click();
    form.findChild<QCheckBox *>("是否删除")->click();
    // UPDATE on djno now fails, so the save fails after the dialog may already have written 销货单位.
    fault::refuse(t.db(), "djno", "UPDATE");
    form.findChild<QPushButton *>("okButton")->click();
    QVERIFY(t.messages().lastText().contains(fault::DiskFull));
    QCOMPARE(fault::snapshot(t.db(), tables), before);
}

void TestSystemSettings::anyStoredTemplateOpensInTheDesigner()
{
    TestDb t;
    SystemSettingsDialog form(t.ctx(), TemplateDesigner::storedOpener(t.ctx()));
    form.show();
    auto *menu = form.findChild<QMenu *>("designMenu");
    QStringList names;
    for (QAction *a : menu->actions())
        names << a->text();
    QVERIFY(names.contains("Korvex格式(套打)"));
    QVERIFY(names.contains("客户订单")); // other documents' templates too
    QCOMPARE(names.count("送货单"), 1);

    QString title;
    // Starts true so the later check fails if the timer never found the designer.
    bool preview = true;
    // The designer opens modally and trigger blocks in its event loop; this zero-delay timer runs
    // inside that loop, reads the title and whether a preview action exists, and closes the window
    // so that trigger returns.
    QTimer::singleShot(0, this, [&] {
        if (auto *designer = qobject_cast<ReportDesignerWindow *>(QApplication::activeModalWidget())) {
            title = designer->windowTitle();
            preview = designer->findChild<QAction *>("previewAction") != nullptr;
            designer->close();
        }
    });
    // names was filled in action order, so its index picks the matching action.
    menu->actions().at(names.indexOf("客户订单"))->trigger();
    QCOMPARE(title, QStringLiteral("报表设计 - 客户订单"));
    QVERIFY(!preview); // no sample order to print
    QVERIFY(t.messages().shown().isEmpty());
}

QTEST_MAIN(TestSystemSettings)
#include "tst_systemsettingsdialog.moc"
