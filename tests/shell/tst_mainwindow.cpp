/*
 * GUI tests for the main window and the dialogs it opens, each starting from a fresh TestDb and
 * reaching widgets by objectName. Modal windows (login, new password, restore, the openers'
 * windows) are answered from QTimer::singleShot(0) callbacks. These run inside the modal event
 * loop, take QApplication::activeModalWidget, and click or close it, so the call that opened the
 * window can return. What the program tells the user is read back from t.messages(). startSession
 * fills the customer tree on its own connection, so most tests wait with
 * QTRY_VERIFY(!w.isStarting()) before looking at data. standardDialogsSpeakChinese installs
 * translations for the whole process, which is why it is declared last.
 */
#include "entry/customerpanel.h"
#include "entry/entrypage.h"
#include "entry/formuladialog.h"
#include "entry/newcustomerdialog.h"
#include "entry/orderpickerdialog.h"
#include "entry/productpickerdialog.h"
#include "issue/printformatdialog.h"
#include "maintenance/backupservice.h"
#include "maintenance/closingbackup.h"
#include "maintenance/restoredialog.h"
#include "maintenance/restoreservice.h"
#include "masterdata/customertreewidget.h"
#include "masterdata/productswindow.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/sqlrowmodel.h"
#include "platform/ui/emptyhint.h"
#include "platform/ui/fieldlabel.h"
#include "platform/ui/qttranslations.h"
#include "records/batchstatusdialog.h"
#include "records/notemodifydialog.h"
#include "records/recordsfilterbar.h"
#include "records/recordspage.h"
#include "settings/captionsettingsdialog.h"
#include "settings/companysettingsdialog.h"
#include "settings/optionlistdialog.h"
#include "settings/systemsettingsdialog.h"
#include "shell/aboutdialog.h"
#include "shell/accountsdialog.h"
#include "shell/firststartguide.h"
#include "shell/helpwindow.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"
#include "shell/newpassworddialog.h"
#include "shell/producttitle.h"
#include "store/database.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"
#include "store/userservice.h"
#include "support/builders.h"
#include "support/faults.h"
#include "support/otherprogram.h"
#include "support/testdb.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loginWindowRules();
    void loginThenRefusedOpener();
    void firstManagerLoginSetsPassword_data();
    void firstManagerLoginSetsPassword();
    void loginOnFirstShowing_data();
    void loginOnFirstShowing();
    void openerRights_data();
    void openerRights();
    void layoutAsDescribed();
    void firstStartShowsWhatToDo();
    void oneVersionFromTheBuild();
    void firstStartGuide_data();
    void firstStartGuide();
    void nonManagerUserWindow();
    void unreadableAccountsShowNoOldRows();
    void newAccountIsStoredOnlyWithAName();
    void printLaterFromTheEntryTab();
    void waitForAnotherSaveIsShown();
    void renameInTheNameBoxReachesTheTree();
    void recordsDatesStartEmptyWithPickersSet();
    void helpShowsTheShippedGuide();
    void closeMakesTheDayBackup();
    void restoreReopensTheWindowsOnTheBackup();
    void restoreFromAnotherComputerIsNoticed();
    void refusedLineStopsRestoreBackupAndClose();
    void windowsKeepTheirOriginalNames_data();
    void windowsKeepTheirOriginalNames();
    void standardDialogsSpeakChinese(); // last: the translation stays installed
};

// Drives the modal login window once it is shown: types the name and password, presses 登录,
// and leaves with 退出 when the window is still open after that.
static void answerLogin(const QString &name, const QString &password)
{
    // The zero timer fires only once an event loop runs, which here is the login dialog's own
    // modal loop. The call must therefore come before the call that shows the window.
    QTimer::singleShot(0, [=] {
        auto *form = qobject_cast<LoginDialog *>(QApplication::activeModalWidget());
        QVERIFY(form);
        form->findChild<QLineEdit *>("UID")->setText(name);
        form->findChild<QLineEdit *>("upass")->setText(password);
        form->findChild<QPushButton *>("loginbtn")->click();
        // A refused login leaves the dialog open; clicking 退出 ends its modal loop, which would
        // otherwise never return and hang the test.
        if (form->isVisible())
            form->findChild<QPushButton *>("exitbtn")->click();
    });
}

void TestMainWindow::loginWindowRules()
{
    TestDb t;
    UserService users(t.db());
    QVERIFY(users.add("Clerk", "", "操作", QStringLiteral("pw")).ok());
    LoginDialog form(t.ctx());
    auto *list = form.findChild<QComboBox *>("SUID");
    // Two entries: the seeded 管理员 and the Clerk just added.
    QCOMPARE(list->count(), 2);
    QCOMPARE(form.findChild<QLineEdit *>("UID")->text(), QStringLiteral("管理员"));
    // Each box has a label of its own: the list and the name box are told apart.
    QStringList labels;
    for (const char *box : {"SUID", "UID", "upass"}) {
        // ui::labelFor finds the label bound to the box; each of the three must have a non-blank
        // one.
        QLabel *label = ui::labelFor(*form.findChild<QWidget *>(box));
        QVERIFY2(label && !label->text().trimmed().isEmpty(), box);
        labels << label->text();
    }
    // Three distinct texts in the set prove no two boxes share a label.
    QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), 3);
    form.findChild<QLineEdit *>("UID")->clear();
    // With the name box emptied, login is refused before any password check.
    form.findChild<QPushButton *>("loginbtn")->click();
    QCOMPARE(t.messages().lastText(), QStringLiteral("请先选择或者输入用户ID!"));

    // Choosing an account copies its name; a wrong password keeps the window open.
    list->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // test emits it to copy the name.
    Q_EMIT list->activated(1);
    QCOMPARE(form.findChild<QLineEdit *>("UID")->text(), QStringLiteral("Clerk"));
    // The stored password is "pw": passwords are compared case-sensitively, so "PW" is refused and
    // the dialog is not accepted.
    form.findChild<QLineEdit *>("upass")->setText("PW");
    form.findChild<QPushButton *>("loginbtn")->click();
    QCOMPARE(t.messages().lastText(), QStringLiteral("密码不正确,请重新输入!"));
    QCOMPARE(form.result(), int(QDialog::Rejected));

    // A leading space and lower case still match the account Clerk. The session name comes back as
    // "clerk", the trimmed typed text, not the stored spelling.
    form.findChild<QLineEdit *>("UID")->setText(" clerk");
    form.findChild<QLineEdit *>("upass")->setText("pw");
    form.findChild<QPushButton *>("loginbtn")->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.loggedIn().name, QStringLiteral("clerk"));
    QCOMPARE(form.loggedIn().right, QStringLiteral("操作"));
}

void TestMainWindow::loginThenRefusedOpener()
{
    TestDb t;
    UserService users(t.db());
    // std::nullopt stores the account without a password, so pressing 登录 with an empty password
    // box is enough.
    QVERIFY(users.add("小王", "", "操作", std::nullopt).ok());
    // An empty name and right leave no session, so MainWindow has to run the login itself.
    t.loginAs(QString(), QString());
    MainWindow w(t.ctx());
    QTimer::singleShot(0, [] {
        auto *form = qobject_cast<LoginDialog *>(QApplication::activeModalWidget());
        QVERIFY(form);
        auto *list = form->findChild<QComboBox *>("SUID");
        list->setCurrentIndex(1);
        Q_EMIT list->activated(1);
        form->findChild<QPushButton *>("loginbtn")->click();
    });
    QVERIFY(w.login());
    w.startSession();
    // The session starts asynchronously; the account is checked once starting has finished.
    QTRY_VERIFY(!w.isStarting());
    QCOMPARE(t.ctx().account.name, QStringLiteral("小王"));
    QCOMPARE(t.ctx().account.right, QStringLiteral("操作"));

    // An 操作 user is refused 系统设置; the refusal is a warning captioned 信息.
    w.findChild<QToolButton *>("BitBtn21")->click();
    QCOMPARE(t.messages().lastText(), QStringLiteral("管理权限用户才能打开系统设置!"));
    QCOMPARE(t.messages().shown().last().caption, QStringLiteral("信息"));
    QVERIFY(t.messages().shown().last().icon == Messenger::Icon::Warning);
}

void TestMainWindow::firstManagerLoginSetsPassword_data()
{
    QTest::addColumn<QStringList>("typed"); // pairs of new password and repeat; none: 取消
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("set") << QStringList{"Neu-1", "Neu-1"} << true;
    // Traced: "  " twice is refused, then "Neu-1" against "neu-1" is refused, then "Neu-1" twice
    // is accepted. That makes two messages recorded, which is 6 / 2 - 1.
    QTest::newRow("blank, then different, then set")
        << QStringList{"  ", "  ", "Neu-1", "neu-1", "Neu-1", "Neu-1"} << true;
    QTest::newRow("cancelled") << QStringList{} << false;
}

// The seeded 管理员 has no password: its first login asks for one before anything opens, so that
// nobody who reaches a shared database works as 管理员 without one.
void TestMainWindow::firstManagerLoginSetsPassword()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, loggedIn);
    TestDb t;
    QVERIFY(UserService(t.db()).add("开单员", "", "操作", std::nullopt).ok());
    LoginDialog form(t.ctx());
    QStringList shownInForm;
    QTimer::singleShot(0, [&] {
        auto *ask = qobject_cast<NewPasswordDialog *>(QApplication::activeModalWidget());
        QVERIFY(ask);
        // i + 1 < size uses only whole pairs; the empty row skips the loop and goes straight to
        // the cancel below.
        for (qsizetype i = 0; i + 1 < typed.size(); i += 2) {
            ask->findChild<QLineEdit *>("newpass")->setText(typed.at(i));
            ask->findChild<QLineEdit *>("newpass2")->setText(typed.at(i + 1));
            ask->findChild<QPushButton *>("okbtn")->click();
            // A message is recorded only when OK left the dialog open, that is, when a pair was
            // refused.
            if (ask->isVisible())
                shownInForm << t.messages().lastText();
        }
        // Still open after the last pair means no pair was accepted, so the dialog is cancelled,
        // as in the "cancelled" row.
        if (ask->isVisible())
            ask->reject();
    });
    // The login form starts on 管理员; an empty password for the seeded account opens
    // NewPasswordDialog.
    form.findChild<QLineEdit *>("upass")->clear();
    form.findChild<QPushButton *>("loginbtn")->click();
    QCOMPARE(form.result(), int(loggedIn ? QDialog::Accepted : QDialog::Rejected));
    const int manager = t.value("SELECT id FROM usertable WHERE 用户 = '管理员'").toInt();
    const LoginService login(t.db());
    if (loggedIn) {
        // Exactly one accepted pair, the last, so every other pair left one message.
        QCOMPARE(shownInForm.size(), typed.size() / 2 - 1);
        QVERIFY(login.check(manager, "管理员", "Neu-1").value() == LoginService::Outcome::Success);
        // After the change the old empty password no longer logs in.
        QVERIFY(login.check(manager, "管理员", "").value() == LoginService::Outcome::Refused);
    } else {
        QCOMPARE(t.messages().lastText(), QStringLiteral("管理员用户设置密码后才能登录。"));
        // Cancelling stores nothing, so the account still has no password and the login form shows
        // why it stayed shut.
        QVERIFY(login.check(manager, "管理员", "").value() == LoginService::Outcome::Success);
    }

    // An operator without a password is not asked.
    LoginDialog clerk(t.ctx());
    // Index 1 is 开单员, the operator added without a password.
    auto *list = clerk.findChild<QComboBox *>("SUID");
    list->setCurrentIndex(1);
    Q_EMIT list->activated(1);
    clerk.findChild<QPushButton *>("loginbtn")->click();
    QCOMPARE(clerk.result(), int(QDialog::Accepted));
}

void TestMainWindow::loginOnFirstShowing_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("right password") << "Secret" << true;
    QTest::newRow("wrong password, then 退出") << "secret" << false;
}

void TestMainWindow::loginOnFirstShowing()
{
    QFETCH(QString, password);
    QFETCH(bool, loggedIn);
    TestDb t;
    const int manager = t.value("SELECT id FROM usertable WHERE 用户 = '管理员'").toInt();
    // Gives 管理员 the password Secret and the right 管理, so login needs the typed password.
    QVERIFY(UserService(t.db()).save(manager, "管理员", "经理", "管理", QStringLiteral("Secret")).ok());
    t.loginAs(QString(), QString());
    MainWindow w(t.ctx());
    // The login window comes alone: no main window behind it.
    bool mainShownDuringLogin = true;
    // This timer is queued before answerLogin's, so in the same modal loop it records first
    // whether the main window is visible behind the login.
    QTimer::singleShot(0, [&] { mainShownDuringLogin = w.isVisible(); });
    // The spaces around 管理员 check that the name is trimmed at login.
    answerLogin(" 管理员 ", password);
    // start returns whether the login succeeded; the wrong-password row answers with 退出 and gets
    // false.
    QCOMPARE(w.start(), loggedIn);
    QVERIFY(!mainShownDuringLogin);
    if (loggedIn) {
        QTRY_COMPARE(t.ctx().account.name, QStringLiteral("管理员"));
        QCOMPARE(t.ctx().account.right, QStringLiteral("管理"));
        QVERIFY(w.isVisible());
        // The status bar names the user and the right as 当前用户：name（right）.
        QVERIFY2(w.statusBar()->currentMessage().contains("当前用户：管理员（管理）"),
                 qPrintable(w.statusBar()->currentMessage()));
    } else {
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(t.messages().lastText(), QStringLiteral("密码不正确,请重新输入!"));
        QVERIFY(t.ctx().account.name.isEmpty());
    }
}

void TestMainWindow::openerRights_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("refusal");
    // An empty refusal means the opener must not refuse for that right.
    const QString none;
    QTest::newRow("界面设置 操作") << "操作"
                                   << "BitBtn9"
                                   << "管理权限才能打开界面设置!";
    QTest::newRow("界面设置 管理") << "管理"
                                   << "BitBtn9" << none;
    QTest::newRow("客户资料 财务") << "财务"
                                   << "BitBtn22"
                                   << "管理权限用户才能打开客户资料!";
    QTest::newRow("产品资料 财务") << "财务"
                                   << "BitBtn23" << none;
    QTest::newRow("商品 操作") << "操作"
                               << "BitBtn1" << none;
    QTest::newRow("产品资料 操作") << "操作"
                                   << "BitBtn23"
                                   << "管理权限才能打开产品资料！";
    // An empty right string counts as having no rights.
    QTest::newRow("用户管理 空权限") << ""
                                     << "BitBtn24"
                                     << "管理权限用户才能打开用户管理!";
    QTest::newRow("操作日志 财务") << "财务"
                                   << "auditLogButton"
                                   << "管理权限用户才能查看操作日志!";
    QTest::newRow("操作日志 管理") << "管理"
                                   << "auditLogButton" << none;
    QTest::newRow("数据恢复 财务") << "财务"
                                   << "BitBtn30"
                                   << "管理权限用户才能打开界面设置!";
    // Label24 is not a button, so openerRights clicks it with the mouse.
    QTest::newRow("客户对账单 操作") << "操作"
                                     << "Label24"
                                     << "您没有权限使用此功能！";
    QTest::newRow("客户对账单 财务") << "财务"
                                     << "Label24" << none;
    QTest::newRow("利润统计 操作") << "操作"
                                   << "Label35"
                                   << "您没有权限使用此功能！";
    QTest::newRow("库存报警 操作") << "操作"
                                   << "Label34" << none;
    QTest::newRow("进货对账单 操作") << "操作"
                                     << "Label37" << none;
    QTest::newRow("系统设置&S 财务") << "财务"
                                     << "BitBtn21"
                                     << "管理权限用户才能打开系统设置!";
    QTest::newRow("系统设置&S 管理") << "管理"
                                     << "BitBtn21" << none;
    QTest::newRow("系统设置 caption 操作") << "操作"
                                           << "Label44"
                                           << "管理权限才能打开系统设置!";
    QTest::newRow("系统设置 button 操作") << "操作"
                                          << "SpeedButton8"
                                          << "管理权限才能打开界面设置!";
    QTest::newRow("界面设置 caption 财务") << "财务"
                                           << "Label50"
                                           << "管理权限才能打开界面设置!";
    QTest::newRow("公司资料 操作") << "操作"
                                   << "Label43" << none;
    QTest::newRow("选择项设置 操作") << "操作"
                                     << "SpeedButton6" << none;
}

void TestMainWindow::openerRights()
{
    QFETCH(QString, right);
    QFETCH(QString, control);
    QFETCH(QString, refusal);
    TestDb t;
    t.loginAs("someone", right);
    MainWindow w(t.ctx());
    w.startSession();
    QTRY_VERIFY(!w.isStarting());
    QWidget *target = w.findChild<QWidget *>(control);
    QVERIFY(target);
    // A window the opener shows modally is closed again once it is up.
    QString opened;
    // w is the timer's context, so the callback is dropped if w is destroyed before it fires.
    QTimer::singleShot(0, &w, [&opened] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            opened = modal->objectName();
            modal->close();
        }
    });
    // Buttons are clicked directly; other widgets get a real mouse click so their click handlers
    // run.
    if (auto *b = qobject_cast<QAbstractButton *>(target))
        b->click();
    else
        QTest::mouseClick(target, Qt::LeftButton);
    if (refusal.isEmpty()) {
        // Either nothing was shown or the last message differs from a refusal; an empty text never
        // equals a shown refusal.
        QVERIFY(t.messages().shown().isEmpty() || t.messages().lastText() != refusal);
        // BitBtn1 and BitBtn23 both open the modal TSpForm, whose name the timer recorded before
        // closing it.
        if (control == QLatin1String("BitBtn1") || control == QLatin1String("BitBtn23"))
            QCOMPARE(opened, QStringLiteral("TSpForm"));
    } else {
        QCOMPARE(t.messages().lastText(), refusal);
        // A refused opener shows no modal window, so the timer found nothing to close.
        QVERIFY(opened.isEmpty());
    }
}

void TestMainWindow::layoutAsDescribed()
{
    TestDb t;
    MainWindow w(t.ctx());
    w.startSession();
    QTRY_VERIFY(!w.isStarting());
    auto *pages = w.findChild<QTabWidget *>("pgc");
    // Four tabs, of which the third (index 2) is kept hidden.
    QCOMPARE(pages->count(), 4);
    QCOMPARE(pages->tabText(0), QStringLiteral("打印送货单"));
    QCOMPARE(pages->tabText(1), QStringLiteral("送货单记录"));
    QVERIFY(!pages->isTabVisible(2));
    QCOMPARE(pages->tabText(3), QStringLiteral("统计报表"));
    QCOMPARE(w.findChild<QToolButton *>("BitBtn3")->text(), QStringLiteral("退 出 &X"));
    // Each of these named widgets must exist after the session starts.
    for (const char *name : {"khpan", "kpan", "titlepan", "BitBtn10", "BitBtn18", "BitBtn19", "xskh"})
        QVERIFY2(w.findChild<QWidget *>(name), name);

    // 显示客户 hides and shows the customer panel.
    w.show();
    auto *show = w.findChild<QCheckBox *>("xskh");
    show->setChecked(false);
    QVERIFY(!w.findChild<QWidget *>("khpan")->isVisible());
    show->setChecked(true);
    QVERIFY(w.findChild<QWidget *>("khpan")->isVisible());
}

void TestMainWindow::firstStartShowsWhatToDo()
{
    TestDb t;
    MainWindow w(t.ctx());
    w.startSession();
    QTRY_VERIFY(!w.isStarting());
    // A new database: no company name in the title, no customer, yet the lines grid has its titles.
    QCOMPARE(w.windowTitle(), productTitle());
    auto *tree = w.customerPanel()->tree();
    QCOMPARE(tree->topLevelItemCount(), 0);
    // An empty tree carries a hint telling how to add the first customer.
    QCOMPARE(ui::emptyHint(*tree), QStringLiteral("还没有客户：点“新建客户”或“导入客户”"));
    DataGrid *grid = w.entryPage()->grid();
    QCOMPARE(grid->model()->rowCount(), 0);
    // More than 5 columns: the grid has its titles even with no rows.
    QVERIFY(grid->model()->columnCount() > 5);
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (!grid->isColumnHidden(c))
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    QVERIFY2(titles.contains(QStringLiteral("数量")), qPrintable(titles.join(u',')));
    QVERIFY(ui::emptyHint(*grid).contains(QStringLiteral("选中客户")));

    // The first customer: the tree has no hint, the grid tells how lines come in.
    NewCustomer first;
    first.name = QStringLiteral("华联超市");
    QVERIFY(w.customerPanel()->addCustomer(first).ok());
    QCOMPARE(ui::emptyHint(*tree), QString());
    // Adding the first customer selects it in the entry page.
    QCOMPARE(w.entryPage()->customerName(), QStringLiteral("华联超市"));
    QVERIFY(ui::emptyHint(*grid).contains(QStringLiteral("选择产品")));
}

void TestMainWindow::oneVersionFromTheBuild()
{
    // The project version of CMakeLists.txt, which the package and `trfp --version` carry too.
    const QString version = QString::fromLatin1(TRFP_VERSION);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch());
    TestDb t;
    AboutDialog about;
    LoginDialog login(t.ctx());
    // Both the about box and the login window must show "版本 " followed by that same version in one
    // of their labels.
    for (QDialog *window : std::initializer_list<QDialog *>{&about, &login}) {
        QStringList texts;
        for (QLabel *label : window->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.join(u'\n').contains(QStringLiteral("版本 ") + version),
                 qPrintable(texts.join(u'\n')));
    }
}

void TestMainWindow::firstStartGuide_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("answer"); // what the user does in the guide; empty: it never shows
    QTest::newRow("manager fills it in") << "管理"
                                         << "save";
    QTest::newRow("manager leaves it for later") << "管理"
                                                 << "later";
    QTest::newRow("a clerk never sees it") << "操作"
                                           << "";
}

void TestMainWindow::firstStartGuide()
{
    QFETCH(QString, right);
    QFETCH(QString, answer);
    TestDb t;
    // A fixed clock of 2024-03-05 09:00 gives, under 每天从1开始, the number 202403050001: the day
    // 20240305 followed by the counter 0001.
    t.setNow(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    t.loginAs(QStringLiteral("管理员"), right);
    MainWindow w(t.ctx());
    w.startSession();
    QTRY_VERIFY(!w.isStarting());
    // offerFirstStartGuide reports whether it opened the guide; a clerk gets false and no guide.
    QCOMPARE(w.offerFirstStartGuide(), !answer.isEmpty());
    // The QPointer turns null when the guide is deleted, which the wait below relies on.
    QPointer<FirstStartGuide> guide = w.firstStartGuide();
    QCOMPARE(bool(guide), !answer.isEmpty());
    if (answer == QLatin1String("later")) {
        guide->findChild<QPushButton *>("laterButton")->click();
    } else if (answer == QLatin1String("save")) {
        // Without a name nothing is stored and the guide stays.
        guide->findChild<QPushButton *>("saveButton")->click();
        QVERIFY(t.messages().lastText().contains(QStringLiteral("请填写公司名称")));
        QVERIFY(guide->isVisible());
        // The surrounding spaces are stored trimmed, as the settings check shows.
        guide->findChild<QLineEdit *>("中文名称")->setText(QStringLiteral(" 宏达纸品厂 "));
        guide->findChild<QLineEdit *>("公司地址")->setText(QStringLiteral("东莞市长安镇"));
        guide->findChild<QLineEdit *>("公司电话")->setText(QStringLiteral("0769-1234"));
        guide->findChild<QComboBox *>("月天格式")->setCurrentText(QStringLiteral("每天从1开始"));
        // The hint previews the first number under the chosen rule before anything is saved.
        QVERIFY(guide->findChild<QLabel *>("ruleHint")->text().contains(QStringLiteral("202403050001")));
        guide->findChild<QPushButton *>("saveButton")->click();
    }
    QTRY_VERIFY(!guide); // closed and gone
    const SettingsRecord settings = SettingsRecord::load(t.db());
    if (answer == QLatin1String("save")) {
        QCOMPARE(settings.text("中文名称"), QStringLiteral("宏达纸品厂"));
        QCOMPARE(settings.text("公司地址"), QStringLiteral("东莞市长安镇"));
        QCOMPARE(settings.text("公司电话"), QStringLiteral("0769-1234"));
        QCOMPARE(settings.numberingRule(), QStringLiteral("每天从1开始"));
        // Saving the rule also sets the day in djno to 20240305.
        QCOMPARE(t.value("SELECT 送货单日期 FROM djno").toString(), QStringLiteral("20240305"));
        QCOMPARE(w.windowTitle(), QStringLiteral("宏达纸品厂 - ") + productTitle());
        QCOMPARE(w.entryPage()->noteNumber(), QStringLiteral("202403050001"));
    } else {
        QCOMPARE(settings.text("中文名称"), QString());
        QCOMPARE(w.windowTitle(), productTitle());
    }
    // Once the name is stored the guide never comes again; left for later, it comes at the next start.
    QCOMPARE(w.offerFirstStartGuide(), answer == QLatin1String("later"));
}

void TestMainWindow::nonManagerUserWindow()
{
    TestDb t;
    UserService users(t.db());
    QVERIFY(users.add("Clerk", "", "操作", std::nullopt).ok());
    t.loginAs("clerk", "操作");
    AccountsDialog form(t.ctx());
    form.show();
    // A non-manager sees neither the right nor the job fields, and cannot add or delete accounts.
    QVERIFY(!form.findChild<QWidget *>("zwedit")->isVisible());
    QVERIFY(!form.findChild<QWidget *>("qxedit")->isVisible());
    QVERIFY(!form.findChild<QWidget *>("addbtn")->isVisible());
    QVERIFY(!form.findChild<QWidget *>("delbtn")->isVisible());
    // The login used "clerk", yet the form shows the stored spelling Clerk.
    QCOMPARE(form.findChild<QLineEdit *>("uedit")->text(), QStringLiteral("Clerk"));
}

void TestMainWindow::unreadableAccountsShowNoOldRows()
{
    TestDb t;
    AccountsDialog form(t.ctx());
    form.show();
    QCOMPARE(form.findChild<QTableWidget *>("usergrid")->rowCount(), 1);
    // Renaming the table makes the next read fail without closing the connection.
    QVERIFY(t.exec("ALTER TABLE usertable RENAME TO usertable_moved"));
    // On a failed read the grid and the name box are emptied instead of keeping rows from before.
    form.refresh();
    QVERIFY2(t.messages().lastText().startsWith("读取用户列表失败"), qPrintable(t.messages().lastText()));
    QCOMPARE(form.findChild<QTableWidget *>("usergrid")->rowCount(), 0);
    QCOMPARE(form.findChild<QLineEdit *>("uedit")->text(), QString());
}

void TestMainWindow::newAccountIsStoredOnlyWithAName()
{
    TestDb t;
    AccountsDialog form(t.ctx());
    form.show();
    auto *grid = form.findChild<QTableWidget *>("usergrid");
    // 新增 only clears the form for typing; nothing is written until saved.
    form.findChild<QPushButton *>("addbtn")->click();
    // Nothing is stored yet, so the login list shows no nameless account.
    QCOMPARE(t.count("usertable"), 1);
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(form.findChild<QLineEdit *>("uedit")->text(), QString());
    QVERIFY(!form.findChild<QLineEdit *>("uedit")->isReadOnly());

    // Saving without a name is refused with a message that mentions 用户名, and the table keeps its
    // one row.
    form.findChild<QPushButton *>("savebtn")->click();
    QVERIFY2(t.messages().lastText().contains("用户名"), qPrintable(t.messages().lastText()));
    QCOMPARE(t.count("usertable"), 1);

    form.findChild<QLineEdit *>("uedit")->setText(QStringLiteral("小李"));
    form.findChild<QPushButton *>("savebtn")->click();
    QCOMPARE(t.messages().lastText(), QStringLiteral("资料已保存!"));
    QCOMPARE(t.count("usertable"), 2);
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(form.findChild<QLineEdit *>("uedit")->text(), QStringLiteral("小李"));
}

// A write that waits for another program's save says so in the status bar while the window
// cannot answer.
void TestMainWindow::waitForAnotherSaveIsShown()
{
    // On a server the database waits for its row locks itself, so this program shows no waiting
    // message there.
    if (TestDb::onServer())
        QSKIP("the server waits for its row locks itself");
    TestDb t;
    MainWindow w(t.ctx());
    // Another thread holds the database file's write lock for a while, so the update below has to
    // wait.
    std::thread holder = otherprogram::holdWriteLock(t.path(), 1500);
    const Status s = sql::run(t.db(), "UPDATE djno SET 送货单号 = 送货单号");
    // Joined before any QVERIFY can return early, since destroying a joinable std::thread calls
    // std::terminate.
    holder.join();
    QVERIFY2(s.ok(), qPrintable(s.error()));
    // The message set while waiting is still in the status bar after the write went through.
    QCOMPARE(w.statusBar()->currentMessage(), QStringLiteral("正在等待其他用户保存…"));
}

void TestMainWindow::printLaterFromTheEntryTab()
{
    TestDb t;
    const int psid = build::customer(t.db(), "甲公司");
    // Two working lines: one with quantity 10 and prices, and one for P002 with no quantity.
    build::workingLine(t.db(), psid, "甲公司", {{"数量", 10}, {"平方价", 2.5}, {"金额", 25.0}});
    build::workingLine(t.db(), psid, "甲公司", {{"商品编号", "P002"}});
    MainWindow w(t.ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.startSession();
    // The customer tree is read on a connection of its own: the call returns before it is there.
    QVERIFY(w.isStarting());
    QCOMPARE(w.customerPanel()->tree()->topLevelItemCount(), 0);
    QTRY_VERIFY(!w.isStarting());
    // The first leaf is selected and the month's first number shown, with the focus.
    auto *shdno = w.findChild<QLineEdit *>("shdno");
    QCOMPARE(w.entryPage()->customerName(), QStringLiteral("甲公司"));
    // The number shown is the month's first, and the focus is on it.
    QCOMPARE(shdno->text(), QStringLiteral("2024030001"));
    QCOMPARE(QApplication::focusWidget(), shdno);

    w.entryPage()->grid()->setFocus();
    // BitBtn19 stores the note as 未打印 without printing it.
    w.findChild<QPushButton *>("BitBtn19")->click();
    // A stored note leaves the focus on the next number.
    QCOMPARE(QApplication::focusWidget(), shdno);
    QCOMPARE(t.messages().lastText(), QStringLiteral("送货单已经保存，单号 2024030001。"));
    QCOMPARE(t.value("SELECT 状态 FROM shd WHERE 送货单号 = '2024030001'").toString(),
             QStringLiteral("未打印"));
    // Only the line with a quantity is stored; the P002 line with none is left out.
    QCOMPARE(t.value("SELECT COUNT(*) FROM shdsp WHERE 送货单号 = '2024030001'").toInt(), 1);
    QCOMPARE(w.findChild<QLineEdit *>("shdno")->text(), QStringLiteral("2024030002"));
    // After saving, the working row for P001 has its 数量 emptied.
    QVERIFY(t.value("SELECT 数量 FROM cust_sp WHERE 商品编号 = 'P001'").isNull());
    // The records tab lists the stored note at once.
    auto *notes = w.recordsPage()->notesGrid();
    QCOMPARE(notes->model()->rowCount(), 1);
    QCOMPARE(w.recordsPage()->currentNoteNo(), QStringLiteral("2024030001"));

    // A copy takes the entry tab's number, and the entry tab moves on to the next.
    w.findChild<QPushButton *>("BitBtn12")->click();
    QCOMPARE(t.value("SELECT COUNT(*) FROM shd WHERE 送货单号 = '2024030002'").toInt(), 1);
    QCOMPARE(w.findChild<QLineEdit *>("shdno")->text(), QStringLiteral("2024030003"));

    // Nothing left to deliver: refused, nothing stored.
    w.findChild<QPushButton *>("BitBtn19")->click();
    QCOMPARE(t.messages().lastText(), QStringLiteral("送货数量不能为零!"));
    QCOMPARE(t.count("shd"), 2);
}

void TestMainWindow::renameInTheNameBoxReachesTheTree()
{
    TestDb t;
    const int psid = build::customer(t.db(), "甲公司");
    const int other = build::customer(t.db(), "乙公司");
    MainWindow w(t.ctx());
    w.startSession();
    QTRY_VERIFY(!w.isStarting());
    auto *name = w.entryPage()->findChild<QLineEdit *>("custname");
    name->setText(QStringLiteral("丙公司"));
    // setText does not emit editingFinished, so it is emitted by hand to commit the rename.
    Q_EMIT name->editingFinished();
    QCOMPARE(t.value(QStringLiteral("SELECT 客户名称 FROM cust WHERE psid = %1").arg(psid)).toString(),
             QStringLiteral("丙公司"));
    // The renamed customer's tree item shows the new name without a reload.
    QCOMPARE(w.customerPanel()->itemFor(psid)->text(0), QStringLiteral("丙公司"));

    // Quick search finds the customer by the new name.
    w.customerPanel()->tree()->setCurrentItem(w.customerPanel()->itemFor(other));
    w.customerPanel()->quickSearch(QStringLiteral("丙"));
    QCOMPARE(w.entryPage()->customerPsid(), psid);
}

void TestMainWindow::recordsDatesStartEmptyWithPickersSet()
{
    TestDb t;
    MainWindow w(t.ctx());
    w.startSession();
    QTRY_VERIFY(!w.isStarting());
    // Empty boxes: the first search covers every date; the pickers open on the last month.
    const RecordsFilter filter = w.recordsPage()->filterBar()->filter();
    QVERIFY(filter.dateFrom.isEmpty());
    QVERIFY(filter.dateTo.isEmpty());
    QCOMPARE(w.findChild<QDateEdit *>("sfd")->date(), t.ctx().today().addDays(-30));
    QCOMPARE(w.findChild<QDateEdit *>("std")->date(), t.ctx().today());
    // Picking the date a picker shows fills its box all the same.
    Q_EMIT w.findChild<QDateEdit *>("sfd")->calendarWidget()->clicked(t.ctx().today().addDays(-30));
    QCOMPARE(w.recordsPage()->filterBar()->filter().dateFrom,
             t.ctx().today().addDays(-30).toString(QStringLiteral("yyyy-MM-dd")));
}

void TestMainWindow::helpShowsTheShippedGuide()
{
    TestDb t;
    MainWindow w(t.ctx());
    QAction *help = nullptr;
    // The help action is found by its text 帮助 in the help menu.
    for (QAction *a : w.helpMenu()->actions())
        if (a->text() == QStringLiteral("帮助"))
            help = a;
    QVERIFY(help);
    help->trigger();
    auto *window = w.findChild<HelpWindow *>("helpWindow");
    QVERIFY(window && window->isVisible());
    const QString text = window->browser()->toPlainText();
    for (const char *topic : {"一张送货单的过程", "纸箱计算公式", "套打", "数据备份"})
        QVERIFY2(text.contains(QString::fromUtf8(topic)), topic);
    // No message was shown, so the guide was found and opened.
    QVERIFY(t.messages().shown().isEmpty());
    // A second 帮助 brings the same window forward.
    help->trigger();
    QCOMPARE(w.findChildren<HelpWindow *>().size(), 1);
}

void TestMainWindow::windowsKeepTheirOriginalNames_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("className");
    QTest::newRow("main window") << "TForm1"
                                 << "MainWindow";
    QTest::newRow("login") << "TloginForm"
                           << "LoginDialog";
    QTest::newRow("accounts") << "TepassForm"
                              << "AccountsDialog";
    QTest::newRow("about") << "TAboutForm"
                           << "AboutDialog";
    QTest::newRow("new customer") << "TAcustform"
                                  << "NewCustomerDialog";
    QTest::newRow("product picker") << "TxzcpForm"
                                    << "ProductPickerDialog";
    QTest::newRow("order picker") << "Txzspform"
                                  << "OrderPickerDialog";
    QTest::newRow("formulas") << "TszgsForm"
                              << "FormulaDialog";
    QTest::newRow("print formats") << "TSprnForm"
                                   << "PrintFormatDialog";
    QTest::newRow("batch") << "TplclForm"
                           << "BatchStatusDialog";
    QTest::newRow("modify note") << "TShdxgForm"
                                 << "NoteModifyDialog";
    QTest::newRow("company settings") << "Txhdwform"
                                      << "CompanySettingsDialog";
    QTest::newRow("system settings") << "TxtszForm"
                                     << "SystemSettingsDialog";
    QTest::newRow("option lists") << "TjczlForm"
                                  << "OptionListDialog";
    QTest::newRow("screen captions") << "Tsetlm_Form"
                                     << "CaptionSettingsDialog";
    QTest::newRow("products") << "TSpForm"
                              << "ProductsWindow";
}

// Anyone comparing with the original program finds each window under the original's name.
void TestMainWindow::windowsKeepTheirOriginalNames()
{
    QFETCH(QString, original);
    QFETCH(QString, className);
    TestDb t;
    // Every dialog is made a child of main, so findChild can reach it by object name and main
    // deletes it.
    MainWindow main(t.ctx());
    new LoginDialog(t.ctx(), &main);
    new AccountsDialog(t.ctx(), &main);
    new AboutDialog(&main);
    new NewCustomerDialog(&main);
    new ProductPickerDialog(t.ctx(), &main);
    new OrderPickerDialog(t.ctx(), &main);
    new FormulaDialog(t.ctx(), &main);
    new PrintFormatDialog(t.ctx(), &main);
    new BatchStatusDialog(t.ctx(), &main);
    new NoteModifyDialog(t.ctx(), &main);
    new CompanySettingsDialog(t.ctx(), &main);
    new SystemSettingsDialog(t.ctx(), {}, &main);
    new OptionListDialog(t.ctx(), &main);
    new CaptionSettingsDialog(t.ctx(), &main);
    new ProductsWindow(t.ctx(), &main);
    // The main window is matched by its own object name, which findChild would not search.
    QWidget *window = main.objectName() == original ? &main : main.findChild<QWidget *>(original);
    QVERIFY2(window, qPrintable(original));
    // className comes from each class's meta-object, so each must be declared with Q_OBJECT.
    QCOMPARE(QString::fromLatin1(window->metaObject()->className()), className);
}

void TestMainWindow::standardDialogsSpeakChinese()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Before the translator is installed the standard buttons are in English.
    QVERIFY(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("Yes")));
    // Installation is process-wide, so every later dialog in this process would be translated.
    QVERIFY(ui::installQtTranslations(*qApp));
    QMessageBox translated;
    translated.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QVERIFY2(translated.button(QMessageBox::Yes)->text().contains(QStringLiteral("是")),
             qPrintable(translated.button(QMessageBox::Yes)->text()));
    QVERIFY(translated.button(QMessageBox::No)->text().contains(QStringLiteral("否")));
    QVERIFY(translated.button(QMessageBox::Cancel)->text().contains(QStringLiteral("取消")));
}

void TestMainWindow::closeMakesTheDayBackup()
{
    // On a server no clerk's closing dumps the shared database.
    if (TestDb::onServer())
        QSKIP("the day backup at close is made of the database file only");
    TestDb t;
    build::customer(t.db(), "甲公司");
    // The day folder sits under the data directory in 数据备份, named after the start day.
    const QString day = QDir(t.dir()).filePath("数据备份/20240305");
    {
        MainWindow w(t.ctx());
        w.show();
        w.startSession();
        QTRY_VERIFY(!w.isStarting());
        QVERIFY(QFileInfo(day).isDir()); // made at start, before any backup
        // The clock passes midnight: the backup still goes to the start day's folder.
        t.setNow(QDateTime(QDate(2024, 3, 6), QTime(0, 20)));
        // The window goes at once; the copy is made after it, with a window of its own.
        QVERIFY(w.close());
        QVERIFY(!w.isVisible());
        // The window closed without copying, so the day folder still has no files.
        QCOMPARE(QDir(day).entryList(QDir::Files), QStringList());
        // The folder was fixed at start, so the move past midnight does not change it.
        QCOMPARE(w.backupFolderAtClose(), day);
        // The copy runs after the window is gone, as the program runs it at close.
        QVERIFY(closingbackup::run(t.ctx(), w.backupFolderAtClose()).ok());
    }
    // The copied file trfp.db is all the day folder holds.
    QCOMPARE(QDir(day).entryList(QDir::Files), QStringList{"trfp.db"});
    // bktime records the folder with native separators and the time of the moved clock.
    QCOMPARE(t.value("SELECT bk_path FROM bktime").toString(), QDir::toNativeSeparators(day));
    QCOMPARE(t.value("SELECT bk_time FROM bktime").toString(), QStringLiteral("2024-03-06 00:20:00"));
    // No messages were shown for the day backup.
    QCOMPARE(t.messages().shown().size(), 0);
}

void TestMainWindow::restoreReopensTheWindowsOnTheBackup()
{
    TestDb t;
    build::customer(t.db(), "甲公司");
    QTemporaryDir folder;
    // The backup is taken before 乙公司 is added, so restoring it leaves one customer.
    QVERIFY(BackupService(t.ctx()).backupTo(folder.path()).ok());
    build::customer(t.db(), "乙公司");
    MainWindow w(t.ctx());
    w.show();
    w.startSession();
    QTRY_VERIFY(!w.isStarting());
    QCOMPARE(w.customerPanel()->tree()->topLevelItemCount(), 2);

    QTimer::singleShot(0, [] {
        auto *form = qobject_cast<RestoreDialog *>(QApplication::activeModalWidget());
        QVERIFY(form);
        form->restore(); // the proposed last backup; the question is answered Yes
        // Rejecting closes the restore dialog so that the click on BitBtn30 returns.
        form->reject();
    });
    w.findChild<QToolButton *>("BitBtn30")->click();
    QCOMPARE(t.messages().lastText(), QStringLiteral("数据恢复完毕!"));
    // The windows now read the restored data: one customer, which the entry page shows.
    QCOMPARE(w.customerPanel()->tree()->topLevelItemCount(), 1);
    QCOMPARE(w.entryPage()->customerName(), QStringLiteral("甲公司"));
}

// Another computer restores a backup onto the server: this program says so when its main window
// is next activated and shows the restored data.
void TestMainWindow::restoreFromAnotherComputerIsNoticed()
{
    if (!TestDb::onServer())
        QSKIP("a restore onto a server");
    TestDb t;
    build::customer(t.db(), "甲公司");
    QTemporaryDir folder;
    QVERIFY(BackupService(t.ctx()).backupTo(folder.path()).ok());
    build::customer(t.db(), "乙公司");
    MainWindow w(t.ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.startSession();
    QTRY_VERIFY(!w.isStarting());
    QCOMPARE(w.customerPanel()->tree()->topLevelItemCount(), 2);

    // A second connection named other-computer acts as another computer on the same server.
    QVERIFY(t.openAnother("other-computer").ok());
    {
        AppContext other;
        other.connectionName = "other-computer";
        other.dataDir = t.dir();
        // The restore uses its own AppContext on that connection, from the trfp.dump written by
        // backupTo.
        auto restored = RestoreService(other).restoreFrom(QDir(folder.path()).filePath("trfp.dump"));
        QVERIFY2(restored.ok(), qPrintable(restored.error()));
    }
    // The scope above ended the restore's objects before their connection is closed.
    Database::close("other-computer");

    // Another window takes the focus first, so activating w afterwards is a fresh activation.
    QWidget elsewhere;
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    // While w is not active, nothing about the restore is shown.
    QVERIFY(!t.messages().lastText().contains("另一台电脑"));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The notice comes only after w is activated again, and the tree then holds the restored
    // single customer.
    QTRY_VERIFY2(t.messages().lastText().contains("已由另一台电脑恢复为备份"),
                 qPrintable(t.messages().lastText()));
    QCOMPARE(w.customerPanel()->tree()->topLevelItemCount(), 1);
    QCOMPARE(w.entryPage()->customerName(), QStringLiteral("甲公司"));
}

// A line being typed that cannot be written stops what would lose it: the restore, the backup,
// closing the window. The clerk sees why and still has the line.
void TestMainWindow::refusedLineStopsRestoreBackupAndClose()
{
    TestDb t;
    const int psid = build::customer(t.db(), "甲公司");
    build::workingLine(t.db(), psid, "甲公司", {{"数量", 10}});
    MainWindow w(t.ctx());
    w.show();
    w.startSession();
    QTRY_VERIFY(!w.isStarting());
    // Any UPDATE on cust_sp now fails with the fault::DiskFull text, so the edited line cannot be
    // written.
    fault::refuse(t.db(), QStringLiteral("cust_sp"), QStringLiteral("UPDATE"));
    SqlRowModel *lines = w.entryPage()->lines();
    // setValue changes only the model; the row is dirty until it is written.
    QVERIFY(lines->setValue(0, QStringLiteral("数量"), 12));

    for (const char *button : {"BitBtn30", "BitBtn25"}) {
        // Cleared for each button, so the last message checked below is that button's own.
        t.messages().clear();
        // A window opened all the same is closed again, so that the test can see it was.
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                opened = true;
                modal->close();
            }
        });
        w.findChild<QToolButton *>(button)->click();
        // Runs the queued check even when no modal loop was started.
        QCoreApplication::processEvents();
        QVERIFY2(!opened, button);
        QVERIFY2(t.messages().lastText().contains(fault::DiskFull), qPrintable(t.messages().lastText()));
        // The refusal keeps the edited line unsaved in the model.
        QVERIFY(lines->isDirty(0));
    }

    // Closing is refused too, and the window stays open with the line.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(lines->isDirty(0));
    // The stored quantity is still the 10 from before the edit.
    QCOMPARE(t.value("SELECT 数量 FROM cust_sp").toInt(), 10);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
