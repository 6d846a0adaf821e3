/*
 * Drives PrintFormatDialog and PrintFormatService against a TestDb. The tests cover buttons per
 * mode, refusals before printing, printing with Enter, importing .prl template packages, the
 * default format, confirmed deletion, copies and captions per format, and a designer round trip.
 * Messages go through t.messages(), which records each message shown and supplies scripted
 * answers. A file chooser and a print handler are injected, so no real file dialog or printer
 * opens. writeTemplates and writePackage build packages as SQLite files. listed and button find
 * the dialog's widgets by object name.
 */
#include "issue/printformatdialog.h"
#include "issue/printformatservice.h"
#include "issue/templatedesigner.h"
#include "platform/report/reportdesignerwindow.h"
#include "platform/report/templatereader.h"
#include "store/settingsrecord.h"
#include "support/faults.h"
#include "support/testdb.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

namespace
{

// The minimal template the import accepts; the "50 characters" row relies on this.
const QByteArray SoundTemplate("<report version=\"1\"/>");

// A template package as another copy of the program writes it: an SQLite file with a bbmc table
// of names and templates.
bool writeTemplates(const QString &path, const QList<std::pair<QVariant, QByteArray>> &templates,
                    bool withTable = true)
{
    // The connection is opened in an inner block so the QSqlDatabase handle is gone before
    // removeDatabase. The name is then free for the next call.
    const QString connection = QStringLiteral("package-writer");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery q(db);
        // With withTable false, the same columns go under another table name. The file is a valid
        // SQLite database that lacks bbmc.
        const QString table = withTable ? QStringLiteral("bbmc") : QStringLiteral("other");
        ok = ok && q.exec(QStringLiteral(
                              "CREATE TABLE %1 (编号 INTEGER PRIMARY KEY, 报表名称 TEXT, 排序 TEXT, bc BLOB)")
                              .arg(table));
        // Every row is written with 排序 '01'. The import test later expects that value not to be
        // carried over.
        for (const auto &[name, bc] : templates) {
            q.prepare(
                QStringLiteral("INSERT INTO %1 (报表名称, 排序, bc) VALUES (:n, '01', :bc)").arg(table));
            q.bindValue(QStringLiteral(":n"), name);
            q.bindValue(QStringLiteral(":bc"), bc);
            // Once ok turns false it stays false, but the loop still runs. The caller sees only
            // overall success.
            ok = ok && q.exec();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// Gives every named template the same sound content, for tests that care only about names.
bool writePackage(const QString &path, const QStringList &names, bool withTable = true)
{
    QList<std::pair<QVariant, QByteArray>> templates;
    for (const QString &name : names)
        templates.append({name, SoundTemplate});
    return writeTemplates(path, templates, withTable);
}

// Returns the list's texts in displayed order, which is the order the dialog loaded them.
QStringList listed(PrintFormatDialog &form)
{
    QStringList out;
    auto *list = form.findChild<QListWidget *>(QStringLiteral("bblist"));
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Returns null when no button has that object name. Callers dereference it without checking.
QPushButton *button(PrintFormatDialog &form, const char *name)
{
    return form.findChild<QPushButton *>(QString::fromLatin1(name));
}

} // namespace

class TestSprn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void modesShowTheirButtons();
    void printRefusals_data();
    void printRefusals();
    void enterPrintsAndAPrintedPreviewCloses_data();
    void enterPrintsAndAPrintedPreviewCloses();
    void importingAPackageTwiceListsItTwice();
    void unusableFilesAddNothing_data();
    void unusableFilesAddNothing();
    void failureMidwayAddsNothing();
    void unsoundTemplateRefusesThePackage_data();
    void unsoundTemplateRefusesThePackage();
    void defaultFormatIsStoredAndCleared();
    void deleteAsksFirst();
    void copiesAndReprintMarkAreStoredPerFormat();
    void designOpensTheChosenFormatAndSavesIntoTheStore();
};

void TestSprn::modesShowTheirButtons()
{
    TestDb t;
    PrintFormatDialog form(t.ctx());
    QCOMPARE(form.windowTitle(), QStringLiteral("选择送货单打印格式"));
    // Manage mode shows add, delete and close and hides print.
    form.setMode(PrintFormatDialog::Mode::Manage);
    form.show();
    QVERIFY(!button(form, "dy")->isVisible());
    QVERIFY(button(form, "jr")->isVisible() && button(form, "sc")->isVisible() &&
            button(form, "gb")->isVisible());
    QCOMPARE(button(form, "jr")->text(), QStringLiteral("加入 &T"));
    // Changing the mode on a visible dialog updates the buttons without showing it again.
    form.setMode(PrintFormatDialog::Mode::Print);
    QVERIFY(button(form, "dy")->isVisible() && button(form, "gb")->isVisible());
    QVERIFY(!button(form, "jr")->isVisible() && !button(form, "sc")->isVisible());

    // On show: the formats by 排序 and the default format in the name box.
    QCOMPARE(listed(form).first(), QStringLiteral("送货单"));
    // A fresh database holds eight formats, with Pavrin格式 at row 7, the last.
    QCOMPARE(listed(form).size(), 8);
    QCOMPARE(form.formatName(), QStringLiteral("送货单"));
    auto *list = form.findChild<QListWidget *>(QStringLiteral("bblist"));
    // Clicking the centre of row 7's rectangle selects it, and the choice is copied into the name
    // box.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(7)).center());
    QCOMPARE(form.formatName(), QStringLiteral("Pavrin格式"));
}

void TestSprn::printRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // Empty and blank names get the same refusal. The statement gets its own message, and a real
    // format reaches the handler with no message.
    QTest::newRow("empty") << ""
                           << "请先选择打印报表格式";
    QTest::newRow("blank") << "  "
                           << "请先选择打印报表格式";
    QTest::newRow("statement") << "客户对账单"
                               << "客户对账单在统计报表打印！";
    QTest::newRow("a format") << "Lumbra格式(套打)"
                              << "";
}

void TestSprn::printRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    TestDb t;
    PrintFormatDialog form(t.ctx());
    QStringList printed;
    // The handler records each format and reports the preview as not printed, so the dialog stays
    // open.
    form.setPrintHandler([&](const QString &format) {
        printed << format;
        return false;
    });
    form.show();
    form.findChild<QLineEdit *>(QStringLiteral("bbmc"))->setText(name);
    QTest::mouseClick(button(form, "dy"), Qt::LeftButton);
    // An empty expected message means success: the handler ran once with the name and no message
    // was shown.
    if (message.isEmpty()) {
        QCOMPARE(printed, QStringList{name});
        QVERIFY(t.messages().shown().isEmpty());
    } else {
        QVERIFY(printed.isEmpty());
        QCOMPARE(t.messages().lastText(), message);
        QCOMPARE(t.messages().shown().last().caption, QStringLiteral("信息"));
        QCOMPARE(t.messages().shown().last().icon, Messenger::Icon::Warning);
    }
}

void TestSprn::enterPrintsAndAPrintedPreviewCloses_data()
{
    QTest::addColumn<bool>("printedFromPreview");
    QTest::newRow("printed") << true;
    QTest::newRow("preview closed unprinted") << false;
}

// Enter in 报表名称 prints the named format. A preview that printed ends the dialog's work; one closed
// without printing leaves the dialog open for another format.
void TestSprn::enterPrintsAndAPrintedPreviewCloses()
{
    QFETCH(bool, printedFromPreview);
    TestDb t;
    PrintFormatDialog form(t.ctx());
    form.setMode(PrintFormatDialog::Mode::Print);
    QStringList printed;
    form.setPrintHandler([&](const QString &format) {
        printed << format;
        return printedFromPreview;
    });
    form.show();
    // Waits until the dialog is active so the key click reaches the focused name box.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *name = form.findChild<QLineEdit *>(QStringLiteral("bbmc"));
    name->setFocus();
    name->setText(QStringLiteral("Pavrin格式"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(printed, QStringList{QStringLiteral("Pavrin格式")});
    // The dialog closes, with Accepted, only when the handler reports the preview as printed.
    QCOMPARE(form.isVisible(), !printedFromPreview);
    if (printedFromPreview)
        QCOMPARE(form.result(), int(QDialog::Accepted));

    // In manage mode there is nothing to print: Enter leaves the dialog as it is.
    PrintFormatDialog manage(t.ctx());
    manage.setMode(PrintFormatDialog::Mode::Manage);
    manage.setPrintHandler([&](const QString &format) {
        printed << format;
        return true;
    });
    manage.show();
    QTest::keyClick(manage.findChild<QLineEdit *>(QStringLiteral("bbmc")), Qt::Key_Return);
    QCOMPARE(printed.size(), 1);
    QVERIFY(manage.isVisible());
}

void TestSprn::importingAPackageTwiceListsItTwice()
{
    TestDb t;
    const QString package = t.dir() + QStringLiteral("/客户格式.prl");
    // The second name holds quote characters. If names were spliced into SQL, the import would
    // fail or add the wrong rows.
    QVERIFY(writePackage(package, {QStringLiteral("Brenn格式"), QStringLiteral("x' OR '1'='1")}));
    PrintFormatDialog form(t.ctx());
    form.setMode(PrintFormatDialog::Mode::Manage);
    form.setFileChooser([&] { return package; });
    form.show();
    const int before = t.count(QStringLiteral("bbmc"));
    QTest::mouseClick(button(form, "jr"), Qt::LeftButton);
    QTest::mouseClick(button(form, "jr"), Qt::LeftButton);
    // Importing twice adds both templates twice, four rows in all, with no deduplication by name.
    QCOMPARE(t.count(QStringLiteral("bbmc")), before + 4);
    QCOMPARE(listed(form).count(QStringLiteral("Brenn格式")), 2);
    QCOMPARE(listed(form).count(QStringLiteral("x' OR '1'='1")), 2);
    QCOMPARE(t.messages().lastText(), QStringLiteral("报表已加入！"));
    // One success message per import, two in all.
    QCOMPARE(t.messages().shown().size(), 2);
    QVERIFY(
        !t.value(QStringLiteral("SELECT bc FROM bbmc WHERE 报表名称 = 'Brenn格式'")).toByteArray().isEmpty());
    // 排序 from the package is not copied: the stored value is NULL.
    QVERIFY(t.value(QStringLiteral("SELECT 排序 FROM bbmc WHERE 报表名称 = 'Brenn格式'")).isNull());
    // The package file is left as it was and no longer held open.
    QVERIFY(QFile::remove(package));
}

void TestSprn::unusableFilesAddNothing_data()
{
    QTest::addColumn<int>("kind"); // 0 not a database, 1 no bbmc table, 2 missing file
    QTest::newRow("not a database") << 0;
    QTest::newRow("no bbmc table") << 1;
    QTest::newRow("missing file") << 2;
}

void TestSprn::unusableFilesAddNothing()
{
    QFETCH(int, kind);
    TestDb t;
    const QString path = t.dir() + QStringLiteral("/坏文件.prl");
    // Kind 0 writes 4096 bytes of 'x', kind 1 a database without bbmc, and kind 2 nothing, so the
    // file is missing.
    if (kind == 0) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    } else if (kind == 1) {
        QVERIFY(writePackage(path, {QStringLiteral("甲")}, false));
    }
    PrintFormatDialog form(t.ctx());
    form.setMode(PrintFormatDialog::Mode::Manage);
    form.setFileChooser([&] { return path; });
    form.show();
    const int before = t.count(QStringLiteral("bbmc"));
    QTest::mouseClick(button(form, "jr"), Qt::LeftButton);
    QCOMPARE(t.count(QStringLiteral("bbmc")), before);
    // Each unusable file gives exactly one warning and adds no rows.
    QCOMPARE(t.messages().shown().size(), 1);
    QVERIFY2(t.messages().lastText().contains(QStringLiteral("没有加入任何报表")),
             qPrintable(t.messages().lastText()));
    QCOMPARE(t.messages().shown().last().icon, Messenger::Icon::Warning);
    // No connection whose name contains "prl" may remain after the failed import.
    QVERIFY(!QSqlDatabase::connectionNames().join(QLatin1Char(',')).contains(QStringLiteral("prl")));
}

void TestSprn::failureMidwayAddsNothing()
{
    TestDb t;
    const QString package = t.dir() + QStringLiteral("/三个格式.prl");
    QVERIFY(writePackage(package,
                         {QStringLiteral("甲格式"), QStringLiteral("乙格式"), QStringLiteral("丙格式")}));
    // The store refuses the second template, after the first went in.
    fault::refuse(t.db(), QStringLiteral("bbmc"), QStringLiteral("INSERT"),
                  QStringLiteral("NEW.报表名称 = '乙格式'"));
    // A snapshot of bbmc is taken before the import, to show that even the first template, already
    // inserted, is rolled back.
    const QString before = fault::snapshot(t.db(), {QStringLiteral("bbmc")});
    PrintFormatDialog form(t.ctx());
    form.setMode(PrintFormatDialog::Mode::Manage);
    form.setFileChooser([&] { return package; });
    form.show();
    const QStringList shown = listed(form);
    QTest::mouseClick(button(form, "jr"), Qt::LeftButton);
    // The store and the list both equal their state before the import.
    QCOMPARE(fault::snapshot(t.db(), {QStringLiteral("bbmc")}), before);
    QCOMPARE(listed(form), shown);
    QCOMPARE(t.messages().shown().size(), 1);
    // The message carries the store's own error text as well as the phrase saying nothing was
    // added.
    QVERIFY2(t.messages().lastText().contains(fault::DiskFull), qPrintable(t.messages().lastText()));
    QVERIFY(t.messages().lastText().contains(QStringLiteral("没有加入任何报表")));
    QCOMPARE(t.messages().shown().last().icon, Messenger::Icon::Warning);
}

void TestSprn::unsoundTemplateRefusesThePackage_data()
{
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QByteArray>("bc");
    QTest::addColumn<QString>("named"); // how the message names the bad template; empty: accepted
    // Exactly MaxNameLength characters must be accepted, while 10000 is refused with both counts
    // in the message.
    const QString fifty(PrintFormatService::MaxNameLength, QChar(u'格'));
    QTest::newRow("broken XML") << QVariant("乙格式") << QByteArray("<report version=\"1\"><band")
                                << "“乙格式”无法读取";
    QTest::newRow("unknown version") << QVariant("乙格式") << QByteArray("<report version=\"9\"/>")
                                     << "“乙格式”无法读取";
    QTest::newRow("not a template") << QVariant("乙格式") << QByteArray("\x01\x02binary")
                                    << "“乙格式”无法读取";
    QTest::newRow("no content") << QVariant("乙格式") << QByteArray() << "“乙格式”没有内容";
    // The faulty template is the second of the package, so the message numbers it 第2个.
    QTest::newRow("no name") << QVariant() << SoundTemplate << "第2个报表没有名称";
    QTest::newRow("blank name") << QVariant("   ") << SoundTemplate << "第2个报表没有名称";
    QTest::newRow("10,000 characters")
        << QVariant(QString(10000, QChar(u'长'))) << SoundTemplate << "有10000个字，最多只能有50个字";
    QTest::newRow("line break in the name") << QVariant("乙\n格式") << SoundTemplate << "不能显示的字符";
    QTest::newRow("50 characters") << QVariant(fifty) << SoundTemplate << QString();
    // Blanks around a name are accepted; the check at 633 expects the name stored trimmed.
    QTest::newRow("blanks around the name") << QVariant(" 乙格式 ") << SoundTemplate << QString();
}

// Every template of a package is read back before any is stored: one that would only fail when
// printed refuses the whole package, and the message says which one.
void TestSprn::unsoundTemplateRefusesThePackage()
{
    QFETCH(QVariant, name);
    QFETCH(QByteArray, bc);
    QFETCH(QString, named);
    TestDb t;
    const QString package = t.dir() + QStringLiteral("/客户格式.prl");
    // The first template is always sound and the second varies, so a refusal also proves the sound
    // one was not kept.
    QVERIFY(writeTemplates(package, {{QStringLiteral("甲格式"), SoundTemplate}, {name, bc}}));
    const QString before = fault::snapshot(t.db(), {QStringLiteral("bbmc")});
    // Calls the service directly. No dialog or message is involved, only the returned result.
    const auto added = PrintFormatService(t.ctx()).importPackage(package);
    if (named.isEmpty()) {
        QVERIFY2(added.ok(), qPrintable(added.error()));
        // An accepted package stores exactly one row under the trimmed name.
        QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM bbmc WHERE 报表名称 = :n"),
                         {{QStringLiteral(":n"), name.toString().trimmed()}})
                     .toInt(),
                 1);
        return;
    }
    QVERIFY(!added.ok());
    QVERIFY2(added.error().contains(named) && added.error().contains(QStringLiteral("客户格式.prl")) &&
                 added.error().contains(QStringLiteral("没有加入任何报表")),
             qPrintable(added.error()));
    // A refused package leaves bbmc exactly as it was.
    QCOMPARE(fault::snapshot(t.db(), {QStringLiteral("bbmc")}), before);
}

void TestSprn::defaultFormatIsStoredAndCleared()
{
    TestDb t;
    PrintFormatDialog form(t.ctx());
    form.show();
    auto *name = form.findChild<QLineEdit *>(QStringLiteral("bbmc"));
    name->setText(QStringLiteral("Tessil送货格式"));
    // The button stores the name box text as the default format, with no message.
    QTest::mouseClick(button(form, "szmr"), Qt::LeftButton);
    QCOMPARE(SettingsRecord::load(t.db()).defaultFormat(), QStringLiteral("Tessil送货格式"));
    name->clear();
    // With the name box empty, the same button clears the stored default.
    QTest::mouseClick(button(form, "szmr"), Qt::LeftButton);
    QCOMPARE(SettingsRecord::load(t.db()).defaultFormat(), QString());
    QVERIFY(t.messages().shown().isEmpty());
}

void TestSprn::deleteAsksFirst()
{
    TestDb t;
    PrintFormatDialog form(t.ctx());
    form.setMode(PrintFormatDialog::Mode::Manage);
    form.show();
    auto *list = form.findChild<QListWidget *>(QStringLiteral("bblist"));
    list->setCurrentRow(1);
    const QString victim = list->currentItem()->text();
    // The scripted answer is no, so the format must stay listed after the question.
    t.messages().answer(false);
    QTest::mouseClick(button(form, "sc"), Qt::LeftButton);
    QCOMPARE(t.messages().shown().last().caption, QStringLiteral("提示信息"));
    QCOMPARE(t.messages().lastText(), QStringLiteral("您确定要删除这个报表格式吗?"));
    QVERIFY(listed(form).contains(victim));
    // Selects row 1 again before the second attempt, this time answered yes.
    list->setCurrentRow(1);
    t.messages().answer(true);
    QTest::mouseClick(button(form, "sc"), Qt::LeftButton);
    QVERIFY(!listed(form).contains(victim));
    // Deletion removes the row from the store as well as from the list.
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM bbmc WHERE 报表名称 = :n"),
                     {{QStringLiteral(":n"), victim}})
                 .toInt(),
             0);
}

void TestSprn::designOpensTheChosenFormatAndSavesIntoTheStore()
{
    TestDb t;
    const QString korvex = QStringLiteral("Korvex格式(套打)");
    // Loads the Korvex template through the designer service to learn kfmc's x position before
    // editing.
    const Result<ReportTemplate> stored = TemplateDesigner(t.ctx()).load(korvex);
    QVERIFY(stored.ok());
    const double x = stored.value().find(QStringLiteral("kfmc"))->rect.x();

    PrintFormatDialog form(t.ctx());
    form.setMode(PrintFormatDialog::Mode::Manage);
    form.show();
    QVERIFY(button(form, "sj")->isVisible());
    QCOMPARE(button(form, "sj")->text(), QStringLiteral("设计 &S"));
    auto *list = form.findChild<QListWidget *>(QStringLiteral("bblist"));
    list->setCurrentItem(list->findItems(korvex, Qt::MatchExactly).value(0));

    QString title;
    // The designer opens modally, so the click below blocks. A zero timer runs inside that modal
    // loop, edits and saves the template, then closes the window.
    QTimer::singleShot(0, this, [&] {
        auto *designer = qobject_cast<ReportDesignerWindow *>(QApplication::activeModalWidget());
        // If no designer window is active, title stays empty and the comparison below fails.
        if (!designer)
            return;
        title = designer->windowTitle();
        ReportDesignDocument &doc = designer->document();
        for (ObjectRef ref : doc.allObjects())
            if (doc.object(ref)->name == QStringLiteral("kfmc"))
                doc.select({ref});
        // Moves the selected kfmc object 2 units right, so the saved x must be x + 2.
        doc.moveSelection(QPointF(2, 0));
        designer->findChild<QAction *>(QStringLiteral("saveAction"))->trigger();
        designer->close();
    });
    QTest::mouseClick(button(form, "sj"), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("报表设计 - ") + korvex);
    QVERIFY2(t.messages().shown().isEmpty(), qPrintable(t.messages().lastText()));
    const Result<ReportTemplate> saved = TemplateReader::read(
        t.value(QStringLiteral("SELECT bc FROM bbmc WHERE 报表名称 = :n"), {{QStringLiteral(":n"), korvex}})
            .toByteArray());
    QVERIFY(saved.ok());
    QCOMPARE(saved.value().find(QStringLiteral("kfmc"))->rect.x(), x + 2);
    // Saving replaces the stored template rather than adding a second row with the same name.
    QCOMPARE(t.value(QStringLiteral("SELECT COUNT(*) FROM bbmc WHERE 报表名称 = :n"),
                     {{QStringLiteral(":n"), korvex}})
                 .toInt(),
             1);

    // With no note stored yet the preview prints a made-up one.
    const Result<RenderedDocument> sample = TemplateDesigner(t.ctx()).sampleNote(korvex, saved.value());
    QVERIFY2(sample.ok(), qPrintable(sample.error()));
    QCOMPARE(sample.value().pages.at(0).texts(QStringLiteral("kfmc")),
             QStringList{QStringLiteral("示例客户有限公司")});
}

// 份数 and the captions belong to the format in the name box; choosing another shows its own.
void TestSprn::copiesAndReprintMarkAreStoredPerFormat()
{
    TestDb t;
    PrintFormatDialog form(t.ctx());
    form.setMode(PrintFormatDialog::Mode::Manage);
    form.show();
    auto *name = form.findChild<QLineEdit *>(QStringLiteral("bbmc"));
    auto *copies = form.findChild<QSpinBox *>(QStringLiteral("fs"));
    auto *mark = form.findChild<QCheckBox *>(QStringLiteral("bdbj"));
    // The reprint mark starts checked.
    QVERIFY(mark->isChecked());
    name->setText(QStringLiteral("Pavrin格式"));
    // Pavrin格式 starts with one copy before it is edited.
    QCOMPARE(copies->value(), 1);
    copies->setValue(3);
    form.findChild<QLineEdit *>(QStringLiteral("lmc2"))->setText(QStringLiteral("红联 客户"));
    // With 3 copies, the fourth caption box is disabled.
    QVERIFY(!form.findChild<QLineEdit *>(QStringLiteral("lmc4"))->isEnabled());
    // Saves copies and captions for the format in the name box and confirms the count in a
    // message.
    QTest::mouseClick(button(form, "bclc"), Qt::LeftButton);
    QCOMPARE(t.messages().lastText(), QStringLiteral("“Pavrin格式”每张送货单打印 3 份。"));

    PrintFormatService service(t.ctx());
    // Looking up the lower-case name returns the saved setting, so Latin letters in format names
    // are compared without case.
    const notecopies::Setting stored = service.copies(QStringLiteral("pavrin格式")).value();
    QCOMPARE(stored.count(), 3);
    // Captions 1 and 3 keep their defaults; only caption 2 was edited.
    QCOMPARE((QStringList{stored.caption(0), stored.caption(1), stored.caption(2)}),
             (QStringList{"第一联 存根", "红联 客户", "第三联 回单"}));
    // Other formats keep a single copy.
    QCOMPARE(service.copies(QStringLiteral("送货单")).value().count(), 1);

    // Typing another name reloads that format's copies, and switching back brings back 3 and the
    // edited caption.
    name->setText(QStringLiteral("送货单"));
    QCOMPARE(copies->value(), 1);
    name->setText(QStringLiteral("Pavrin格式"));
    QCOMPARE(copies->value(), 3);
    QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("lmc2"))->text(), QStringLiteral("红联 客户"));

    // Unchecking the mark is stored at once, without pressing save.
    mark->setChecked(false);
    QVERIFY(!service.reprintMarked());
}

QTEST_MAIN(TestSprn)
#include "tst_printformatdialog.moc"
