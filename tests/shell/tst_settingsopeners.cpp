/*
 * Drives a live MainWindow on a TestDb context and checks that a choice saved in either settings
 * window takes effect in the open window without a restart, and that only a user with the
 * manager's right may open the system window. Each test starts a session and polls until
 * isStarting() is false before it touches any widget. The company window opened from BitBtn21
 * blocks the click that opens it, so its input is queued beforehand with a zero-delay QTimer that
 * runs inside the dialog's modal loop. The window opened by clicking Label44 does not block, so it
 * is looked up and driven right after the click.
 */
#include "entry/entrypage.h"
#include "settings/companysettingsdialog.h"
#include "settings/systemsettingsdialog.h"
#include "shell/mainwindow.h"
#include "store/settingsrecord.h"
#include "support/testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Each slot builds its own TestDb and MainWindow, so no setting or user change carries over from
// one test to the next.
class TestSettingsOpeners : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void customerDetailsFollowAtOnce();
    void backgroundFollowsAtOnce();
    void numberingRuleShowsAtOnce_data();
    void numberingRuleShowsAtOnce();
    void bothSettingsWindowsFromTheButtonBar();
};

// 系统设置&S opens the company window; after 确定&T the customer details follow 是否显示客户
// without a restart.
void TestSettingsOpeners::customerDetailsFollowAtOnce()
{
    TestDb t;
    MainWindow main(t.ctx());
    main.startSession();
    // startSession() can return while the session is still starting, so QTRY_VERIFY keeps the
    // event loop running until isStarting() turns false.
    QTRY_VERIFY(!main.isStarting());
    // The window must be shown first, or isVisible() on the details widget would be false whatever
    // the flag says.
    main.show();
    QWidget *details = main.entryPage()->findChild<QWidget *>("kpan");
    QVERIFY(details->isVisible());
    // Queued before the click below: that click opens the company window modally and returns only
    // once it closes, so this lambda runs inside the modal loop and finds the form as the active
    // modal widget.
    QTimer::singleShot(0, [] {
        auto *form = qobject_cast<CompanySettingsDialog *>(QApplication::activeModalWidget());
        QVERIFY(form);
        form->findChild<QCheckBox *>("是否显示客户")->setChecked(false);
        form->findChild<QPushButton *>("okButton")->click();
    });
    main.findChild<QToolButton *>("BitBtn21")->click();
    // The saved message shows that the OK path finished before control came back here.
    QCOMPARE(t.messages().lastText(), QStringLiteral("资料已经保存!"));
    QVERIFY(!SettingsRecord::load(t.db()).flag("是否显示客户"));
    // The same details widget, looked up before the change, is now hidden in place, so the flag is
    // applied to the open entry page and not only on the next start.
    QVERIFY(!details->isVisible());
}

void TestSettingsOpeners::backgroundFollowsAtOnce()
{
    TestDb t;
    // A small solid image is written to the test's folder so the dialog has a real file to point
    // at; the test stops early if it cannot be saved.
    const QString picture = t.dir() + "/bg.png";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(picture));
    MainWindow main(t.ctx());
    main.startSession();
    QTRY_VERIFY(!main.isStarting());
    QWidget *caption = main.findChild<QWidget *>("Label44");
    QTest::mouseClick(caption, Qt::LeftButton);
    // The system window stays open and visible after the click without blocking, so it can be
    // driven directly.
    auto *form = main.findChild<SystemSettingsDialog *>();
    QVERIFY(form && form->isVisible());
    form->setBackground(picture);
    // confirm() applies the choice; the TabSheet4 style sheet then contains the file path, which
    // is how the test sees the background in use.
    QVERIFY(form->confirm());
    QVERIFY(main.findChild<QWidget *>("TabSheet4")->styleSheet().contains(picture));
    // Clearing and confirming again must empty the style sheet entirely, not leave a rule with an
    // empty path.
    form->clearBackground();
    QVERIFY(form->confirm());
    QVERIFY(main.findChild<QWidget *>("TabSheet4")->styleSheet().isEmpty());
}

void TestSettingsOpeners::numberingRuleShowsAtOnce_data()
{
    // Each row names the widget that opens a settings window; both windows must offer the same
    // controls rule2, 自定格式 and okButton, since one helper drives them.
    QTest::addColumn<QString>("opener");
    QTest::newRow("系统设置 (TxtszForm)") << "Label44";
    QTest::newRow("系统设置&S (Txhdwform)") << "BitBtn21";
}

// A rule saved in either settings window is the number the entry tab shows at once, so the first
// number of the new rule is the one the next note takes.
void TestSettingsOpeners::numberingRuleShowsAtOnce()
{
    QFETCH(QString, opener);
    TestDb t;
    MainWindow main(t.ctx());
    main.startSession();
    QTRY_VERIFY(!main.isStarting());
    main.show();
    // Rules out a starting number that already begins with HD, which would let the final check
    // pass even if the save did nothing.
    QVERIFY(!main.entryPage()->noteNumber().startsWith("HD"));
    // The prefix box is cleared before typing so that HD replaces any text already there instead
    // of being appended to it.
    const auto choose = [](QWidget *form) {
        QVERIFY(form);
        form->findChild<QRadioButton *>("rule2")->click();
        auto *prefix = form->findChild<QLineEdit *>("自定格式");
        prefix->clear();
        QTest::keyClicks(prefix, "HD");
        form->findChild<QPushButton *>("okButton")->click();
    };
    if (opener == "BitBtn21") {
        // [&] captures choose by reference; the timer fires during the click on the next line,
        // before this function returns.
        QTimer::singleShot(0, [&] { choose(QApplication::activeModalWidget()); });
        main.findChild<QToolButton *>(opener)->click();
    } else {
        QTest::mouseClick(main.findChild<QWidget *>(opener), Qt::LeftButton);
        choose(main.findChild<SystemSettingsDialog *>());
    }
    // The next number restarts under the new prefix: HD followed by 0001, four digits wide.
    QCOMPARE(main.entryPage()->noteNumber(), QStringLiteral("HD0001"));
}

// The arrow of 系统设置&S offers both settings windows, each under its own title; a clerk without
// the manager's right gets neither.
void TestSettingsOpeners::bothSettingsWindowsFromTheButtonBar()
{
    TestDb t;
    MainWindow main(t.ctx());
    main.startSession();
    QTRY_VERIFY(!main.isStarting());
    // The menu order is part of the check: the company window's entry first, the system window's
    // second.
    auto *menu = main.findChild<QToolButton *>("BitBtn21")->menu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 2);
    // The titles must differ, or the two comparisons below could not tell the entries apart.
    QVERIFY(CompanySettingsDialog::title() != SystemSettingsDialog::title());
    QCOMPARE(menu->actions().at(0)->text(), CompanySettingsDialog::title());
    QCOMPARE(menu->actions().at(1)->text(), SystemSettingsDialog::title());

    // Triggering the second entry opens the system window without blocking, like the Label44
    // click.
    menu->actions().at(1)->trigger();
    auto *form = main.findChild<SystemSettingsDialog *>();
    QVERIFY(form && form->isVisible());
    QCOMPARE(form->windowTitle(), SystemSettingsDialog::title());
    // For the starting session user the window opens in full, with designFormatButton shown.
    QVERIFY(form->findChild<QPushButton *>("designFormatButton")->isVisible());
    form->close();

    // After switching to a user with role 操作, the same entry refuses: the form stays hidden and
    // the message names the right needed.
    t.loginAs(QStringLiteral("someone"), QStringLiteral("操作"));
    menu->actions().at(1)->trigger();
    QVERIFY(!form->isVisible());
    QCOMPARE(t.messages().lastText(), QStringLiteral("管理权限用户才能打开系统设置!"));
}

QTEST_MAIN(TestSettingsOpeners)
#include "tst_settingsopeners.moc"
