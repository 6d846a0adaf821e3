#include "shell/databasechoice.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"
#include "shell/serverdialog.h"
#include "support/testdb.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{

// Fills the modal server window once it shows: a server address, or the file when `user` is empty.
void answerServerDialog(const QString &user, const QString &host, int port, const QString &database)
{
    QTimer::singleShot(0, [=] {
        auto *form = qobject_cast<ServerDialog *>(QApplication::activeModalWidget());
        QVERIFY(form);
        if (user.isEmpty()) {
            form->findChild<QRadioButton *>("fileradio")->setChecked(true);
        } else {
            form->findChild<QRadioButton *>("serverradio")->setChecked(true);
            form->findChild<QLineEdit *>("useredit")->setText(user);
            form->findChild<QLineEdit *>("hostedit")->setText(host);
            form->findChild<QSpinBox *>("portedit")->setValue(port);
            form->findChild<QLineEdit *>("dbedit")->setText(database);
        }
        form->accept();
    });
}

} // namespace

class TestDatabaseChoice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rememberedWithoutPassword();
    void serverWindowRefusesIncompleteAddress();
    void loginWindowAsksToReconnect();
};

void TestDatabaseChoice::rememberedWithoutPassword()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("trfp.conf");
    {
        QSettings settings(file, QSettings::IniFormat);
        QCOMPARE(DatabaseChoice::remembered(settings).shown(), QString("本机文件"));
        DatabaseChoice choice;
        ServerAddress a;
        a.user = "clerk";
        a.host = "192.168.1.20";
        a.port = 5433;
        a.database = "工厂";
        a.password = "secret";
        choice.server = a;
        choice.remember(settings);
    }
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("secret"));
    {
        QSettings settings(file, QSettings::IniFormat);
        const DatabaseChoice back = DatabaseChoice::remembered(settings);
        QVERIFY(back.server);
        QCOMPARE(back.server->shown(), QString("clerk@192.168.1.20:5433/工厂"));
        QVERIFY(back.server->password.isEmpty());
        // Back to the file: nothing of the server stays; an address edited into nonsense counts as none.
        DatabaseChoice().remember(settings);
        QVERIFY(!DatabaseChoice::remembered(settings).server);
        settings.setValue("database/server", "http://wrong");
        QVERIFY(!DatabaseChoice::remembered(settings).server);
    }
}

void TestDatabaseChoice::serverWindowRefusesIncompleteAddress()
{
    TestDb t;
    ServerDialog form(t.ctx(), DatabaseChoice());
    QVERIFY(form.findChild<QRadioButton *>("fileradio")->isChecked());
    QVERIFY(!form.findChild<QLineEdit *>("useredit")->isEnabled());
    form.findChild<QRadioButton *>("serverradio")->setChecked(true);
    QVERIFY(form.findChild<QLineEdit *>("useredit")->isEnabled());
    form.findChild<QLineEdit *>("dbedit")->setText("trfp");
    form.accept();
    QCOMPARE(t.messages().lastText(), QString("请输入连接服务器的用户名。"));
    QCOMPARE(form.result(), int(QDialog::Rejected));
    form.findChild<QLineEdit *>("useredit")->setText("clerk");
    form.accept();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(form.choice().value().server->shown(), QString("clerk@localhost:5432/trfp"));
}

void TestDatabaseChoice::loginWindowAsksToReconnect()
{
    TestDb t;
    t.loginAs(QString(), QString());
    LoginDialog form(t.ctx());
    const QString here = TestDb::onServer() ? QString() : QString("数据库：本机文件");
    if (!here.isEmpty())
        QCOMPARE(form.findChild<QLabel *>("dblabel")->text(), here);
    // The banner says which edition this login is: one computer's file or the shared server.
    QVERIFY(form.findChild<QLabel *>("banner")->text().contains(TestDb::onServer() ? "网络版" : "单机版"));

    // The same database again changes nothing; another one ends the login window to reconnect.
    if (!TestDb::onServer()) {
        answerServerDialog(QString(), QString(), 0, QString());
        form.findChild<QPushButton *>("serverbtn")->click();
        QVERIFY(form.isVisible() || form.result() != LoginDialog::Reconnect);
    }
    answerServerDialog("clerk", "factory-server", 5432, "trfp");
    form.findChild<QPushButton *>("serverbtn")->click();
    QCOMPARE(form.result(), LoginDialog::Reconnect);
    QCOMPARE(form.chosenDatabase().server->url(), QString("postgresql://clerk@factory-server:5432/trfp"));

    // The main window hands the choice on instead of starting.
    MainWindow w(t.ctx());
    QTimer::singleShot(0, [] {
        auto *login = qobject_cast<LoginDialog *>(QApplication::activeModalWidget());
        QVERIFY(login);
        answerServerDialog("clerk", "other-server", 5432, "trfp");
        login->findChild<QPushButton *>("serverbtn")->click();
    });
    QVERIFY(!w.start());
    QVERIFY(w.reconnectTo());
    QCOMPARE(w.reconnectTo()->server->shown(), QString("clerk@other-server:5432/trfp"));
}

QTEST_MAIN(TestDatabaseChoice)
#include "tst_databasechoice.moc"
