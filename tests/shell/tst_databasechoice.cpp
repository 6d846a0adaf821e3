/*
 * Qt Test cases cover how a database choice is remembered in an INI file, how ServerDialog refuses
 * an incomplete server address, how LoginDialog and MainWindow hand a changed choice on for
 * reconnecting, and how connectDatabase asks again for a password that was wrong. Modal dialogs
 * are answered by zero-delay timers that fire inside their event loops. The password case needs
 * the PostgreSQL test server: it creates a login role, grants it table rights, and uses
 * PasswordRule to make that role need a password by editing pg_hba.conf. When the case ends, the
 * file is restored and the role is dropped.
 */
#include "shell/databasechoice.h"
#include "shell/logindialog.h"
#include "shell/mainwindow.h"
#include "shell/serverdialog.h"
#include "store/database.h"
#include "support/testdb.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{

// Fills the modal server window once it shows: a server address, or the file when `user` is empty.
void answerServerDialog(const QString &user, const QString &host, int port, const QString &database)
{
    // Fires once the caller's modal loop runs, so the active modal widget is the dialog just
    // opened; a failing QVERIFY here returns from the lambda only.
    QTimer::singleShot(0, [=] {
        auto *form = qobject_cast<ServerDialog *>(QApplication::activeModalWidget());
        QVERIFY(form);
        if (user.isEmpty()) {
            // Choosing the file leaves the address fields untouched.
            form->findChild<QRadioButton *>("fileradio")->setChecked(true);
        } else {
            form->findChild<QRadioButton *>("serverradio")->setChecked(true);
            form->findChild<QLineEdit *>("useredit")->setText(user);
            form->findChild<QLineEdit *>("hostedit")->setText(host);
            form->findChild<QSpinBox *>("portedit")->setValue(port);
            form->findChild<QLineEdit *>("dbedit")->setText(database);
        }
        // accept runs the dialog's own checks, so an incomplete address would leave it open.
        form->accept();
    });
}

// The test server trusts every local user; for one role it asks a password, by a first line of
// its pg_hba.conf, until this goes.
class PasswordRule
{
public:
    // Asks the server for the path of pg_hba.conf and puts a scram-sha-256 line for role in front
    // of the old content; PostgreSQL uses the first matching line, so it outranks the trust lines
    // after it. ok() is true only when the file was rewritten and the reload reported true.
    explicit PasswordRule(const QString &role)
    {
        m_file.setFileName(TestDb::asServerAdmin({}, "SHOW hba_file").toString());
        if (!m_file.open(QIODevice::ReadWrite))
            return;
        m_before = m_file.readAll();
        // Emptied before writing, so the file holds exactly the new line followed by the old
        // bytes.
        m_file.resize(0);
        m_file.write(QStringLiteral("local all %1 scram-sha-256\n").arg(role).toUtf8() + m_before);
        m_file.close();
        m_ok = TestDb::asServerAdmin({}, "SELECT pg_reload_conf()").toBool();
    }
    // Restores the old bytes and reloads, but only after a successful constructor, so a failed one
    // never overwrites the file with an empty m_before.
    ~PasswordRule()
    {
        if (!m_ok || !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        m_file.write(m_before);
        m_file.close();
        TestDb::asServerAdmin({}, "SELECT pg_reload_conf()");
    }
    bool ok() const { return m_ok; }

private:
    QFile m_file;
    // Whole content of pg_hba.conf before the new line went in.
    QByteArray m_before;
    bool m_ok = false;
};

} // namespace

class TestDatabaseChoice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rememberedWithoutPassword();
    void serverWindowRefusesIncompleteAddress();
    void loginWindowAsksToReconnect();
    void passwordPromptSaysWhenItWasWrong();
};

void TestDatabaseChoice::rememberedWithoutPassword()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("trfp.conf");
    {
        QSettings settings(file, QSettings::IniFormat);
        // With nothing stored yet, remembered() reports the local file.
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
    // The raw INI bytes must not contain the password given to the address.
    QVERIFY(!raw.readAll().contains("secret"));
    {
        QSettings settings(file, QSettings::IniFormat);
        const DatabaseChoice back = DatabaseChoice::remembered(settings);
        // The server address comes back, but its password field is empty.
        QVERIFY(back.server);
        QCOMPARE(back.server->shown(), QString("clerk@192.168.1.20:5433/工厂"));
        QVERIFY(back.server->password.isEmpty());
        // Back to the file: nothing of the server stays; an address edited into nonsense counts as none.
        DatabaseChoice().remember(settings);
        QVERIFY(!DatabaseChoice::remembered(settings).server);
        // A value that does not parse as a server address gives no server at all.
        settings.setValue("database/server", "http://wrong");
        QVERIFY(!DatabaseChoice::remembered(settings).server);
    }
}

void TestDatabaseChoice::serverWindowRefusesIncompleteAddress()
{
    TestDb t;
    ServerDialog form(t.ctx(), DatabaseChoice());
    // A default choice opens on the file radio with the server fields disabled until serverradio
    // is checked.
    QVERIFY(form.findChild<QRadioButton *>("fileradio")->isChecked());
    QVERIFY(!form.findChild<QLineEdit *>("useredit")->isEnabled());
    form.findChild<QRadioButton *>("serverradio")->setChecked(true);
    QVERIFY(form.findChild<QLineEdit *>("useredit")->isEnabled());
    form.findChild<QLineEdit *>("dbedit")->setText("trfp");
    // Without a user, accept shows a message and leaves the result Rejected, and the form stays
    // open for editing.
    form.accept();
    QCOMPARE(t.messages().lastText(), QString("请输入连接服务器的用户名。"));
    QCOMPARE(form.result(), int(QDialog::Rejected));
    form.findChild<QLineEdit *>("useredit")->setText("clerk");
    form.accept();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // Host and port left unset come out as localhost and 5432 in the shown address.
    QCOMPARE(form.choice().value().server->shown(), QString("clerk@localhost:5432/trfp"));
}

void TestDatabaseChoice::loginWindowAsksToReconnect()
{
    TestDb t;
    t.loginAs(QString(), QString());
    LoginDialog form(t.ctx());
    // On the server the database label text is not checked.
    const QString here = TestDb::onServer() ? QString() : QString("数据库：本机文件");
    if (!here.isEmpty())
        QCOMPARE(form.findChild<QLabel *>("dblabel")->text(), here);
    // The banner says which edition this login is: one computer's file or the shared server.
    QVERIFY(form.findChild<QLabel *>("banner")->text().contains(TestDb::onServer() ? "网络版" : "单机版"));

    // The same database again changes nothing; another one ends the login window to reconnect.
    if (!TestDb::onServer()) {
        // Choosing the file again while already on the file must not end the login with Reconnect.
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
    // start() opens the login modally; this timer answers it with another server, so start returns
    // false and reconnectTo holds the new choice.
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

// A clerk who types a wrong password is asked again, told that it was wrong; the right one
// connects. The password is the server's own check, not the text of a message.
void TestDatabaseChoice::passwordPromptSaysWhenItWasWrong()
{
    if (!TestDb::onServer())
        QSKIP("needs the test server");
    TestDb t;
    // The process id in the role name keeps concurrent runs on one server apart.
    const QString role = QStringLiteral("trfp_pw_%1").arg(QCoreApplication::applicationPid());
    const QString database = ServerAddress::parse(t.path()).value().database;
    // Dropped first in case an earlier run left the role behind.
    TestDb::asServerAdmin({}, "DROP ROLE IF EXISTS " + role);
    QVERIFY(TestDb::asServerAdmin({}, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'Richtig-1'").arg(role))
                .isValid());
    QVERIFY(TestDb::asServerAdmin(
                database, "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO " + role)
                .isValid());
    {
        PasswordRule rule(role);
        if (!rule.ok())
            QSKIP("the test server's pg_hba.conf cannot be changed from here");
        AppContext ctx;
        ctx.connectionName = "clerk";
        DatabaseChoice choice;
        choice.server = ServerAddress::parse(t.path()).value();
        choice.server->user = role;
        // The reload reaches the server a moment later: until then the role gets in without one.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const Status s = Database::open(*choice.server, "probe");
                Database::close("probe");
                return !s.ok() && Database::needsPassword(s.error());
            }(),
            5000);

        // One entry per question, holding whether the previous answer had been wrong.
        QList<bool> asked; // wrongBefore of every question
        const QStringList answers{"falsch", "Richtig-1"};
        const Status s =
            connectDatabase(ctx, choice, [&](const QString &, bool wrongBefore) -> std::optional<QString> {
                asked << wrongBefore;
                return asked.size() <= answers.size() ? std::optional<QString>(answers.at(asked.size() - 1))
                                                      : std::nullopt;
            });
        QVERIFY2(s.ok(), qPrintable(s.error()));
        QCOMPARE(asked, (QList<bool>{false, true}));
        Database::close("clerk");

        // Giving up after a wrong one leaves the message that says so.
        asked.clear();
        const Status refused =
            connectDatabase(ctx, choice, [&](const QString &, bool wrongBefore) -> std::optional<QString> {
                asked << wrongBefore;
                // One wrong answer and then giving up must end in an error that starts with 密码不对.
                return asked.size() == 1 ? std::optional<QString>("falsch") : std::nullopt;
            });
        QVERIFY(!refused.ok());
        QVERIFY2(refused.error().startsWith("密码不对"), qPrintable(refused.error()));
    }
    // Reached after PasswordRule has restored pg_hba.conf; rights are revoked before the role can
    // be dropped.
    QVERIFY(
        TestDb::asServerAdmin(database, "REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role).isValid());
    QVERIFY(TestDb::asServerAdmin({}, "DROP ROLE " + role).isValid());
}

QTEST_MAIN(TestDatabaseChoice)
#include "tst_databasechoice.moc"
