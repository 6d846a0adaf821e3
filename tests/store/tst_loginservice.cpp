/*
 * Tests the account rules against a TestDb. They cover how LoginService::check matches names and
 * passwords, that UserService stores hashes and keeps or clears them as asked, and that refused
 * input or a removed account leaves usertable and 操作日志 unchanged. A missing usertable must come
 * back as an error, not a refusal, and rights must sort each right correctly. AddressSpaceCap
 * lowers the process address-space limit so password hashing really fails. Its destructor restores
 * the old limit, so it wraps only the calls that are meant to fail.
 */
#include "store/loginservice.h"
#include "store/passwordhash.h"
#include "store/rights.h"
#include "store/userservice.h"
#include "support/testdb.h"

#include <QFile>
#include <QtTest>
#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#endif

namespace
{

// Lets this process map only `headroomMb` more than it has mapped now, while the object lives: far
// less than the 64 MB an Argon2 hash takes, plenty for the SQL around it. Not active where the
// mapped size cannot be read or the limit not set.
class AddressSpaceCap
{
public:
    // If /proc/self/status cannot be read or RLIMIT_AS cannot be fetched, m_active stays false and
    // no limit changes.
    explicit AddressSpaceCap(qint64 headroomMb)
    {
#if defined(Q_OS_LINUX)
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly) || getrlimit(RLIMIT_AS, &m_old) != 0)
            return;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:")) {
                rlimit capped = m_old;
                // VmSize is in kB after the 7-character "VmSize:" tag. For "  200000 kB" with 24
                // MB headroom, the soft limit is 200000*1024 + (24<<20) = 204800000 + 25165824
                // bytes. The hard limit in m_old is kept.
                capped.rlim_cur = rlim_t(line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024 +
                                         (headroomMb << 20));
                m_active = setrlimit(RLIMIT_AS, &capped) == 0;
            }
#endif
    }
    ~AddressSpaceCap()
    {
#if defined(Q_OS_LINUX)
        // Restores only a limit this object actually lowered.
        if (m_active)
            setrlimit(RLIMIT_AS, &m_old);
#endif
    }
    bool active() const
    {
        return m_active;
    }

private:
#if defined(Q_OS_LINUX)
    // The limit read before capping, put back by the destructor.
    rlimit m_old = {};
#endif
    bool m_active = false;
};

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loginRules_data();
    void loginRules();
    void passwordsAreNotStoredInClear();
    void failedHashingNeverStoresAnEmptyPassword();
    void nonManagerSeesOnlyOwnAccount();
    void accountNeedsANameAndNoBlankPassword();
    void anAccountRemovedMeanwhileIsNotSaved();
    void unreadableAccountsAreFailuresNotRefusals();
    void rightsChecks_data();
    void rightsChecks();
};

void TestLogin::loginRules_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("outcome");
    // Outcomes are stored as int for the data column and compared as int in loginRules.
    const int ok = int(LoginService::Outcome::Success);
    const int refused = int(LoginService::Outcome::Refused);
    const int empty = int(LoginService::Outcome::EmptyName);
    QTest::newRow("exact") << "Secret"
                           << "Zhang"
                           << "Secret" << ok;
    // Names match ignoring case and surrounding blanks.
    QTest::newRow("name case and blanks") << "Secret"
                                          << "  zHANG "
                                          << "Secret" << ok;
    // Blanks around a password are dropped, but its case still counts, as the next row shows.
    QTest::newRow("password blanks") << "Secret"
                                     << "Zhang"
                                     << "  Secret  " << ok;
    QTest::newRow("password case") << "Secret"
                                   << "Zhang"
                                   << "secret" << refused;
    QTest::newRow("wrong name") << "Secret"
                                << "Li"
                                << "Secret" << refused;
    QTest::newRow("empty name") << "Secret"
                                << ""
                                << "Secret" << empty;
    // An account without a password accepts only an empty box.
    QTest::newRow("no password, empty box") << ""
                                            << "Zhang"
                                            << "" << ok;
    // Blanks are a typed password, not an empty box.
    QTest::newRow("no password, blank box") << ""
                                            << "Zhang"
                                            << "   " << refused;
    QTest::newRow("no password, typed") << ""
                                        << "Zhang"
                                        << "x" << refused;
    QTest::newRow("password, empty box") << "Secret"
                                         << "Zhang"
                                         << "" << refused;
}

void TestLogin::loginRules()
{
    QFETCH(QString, stored);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, outcome);
    TestDb t;
    UserService users(t.db());
    const int id =
        users.add("Zhang", "", "操作", stored.isEmpty() ? std::optional<QString>() : stored).value();
    LoginService login(t.db());
    const auto checked = login.check(id, name, password);
    // ok() only means the check could read the account. A refusal is a successful check whose
    // value is Refused.
    QVERIFY2(checked.ok(), qPrintable(checked.error()));
    QCOMPARE(int(checked.value()), outcome);
}

void TestLogin::passwordsAreNotStoredInClear()
{
    TestDb t;
    UserService users(t.db());
    const int id = users.add("Wang", "", "财务", QStringLiteral("Abc123")).value();
    const QString stored = t.value("SELECT 密码 FROM usertable WHERE id = :id", {{":id", id}}).toString();
    QVERIFY(!stored.contains("Abc123"));
    QVERIFY(passwordhash::matches(stored, "Abc123"));
    // Clearing the password brings back the initial state.
    QVERIFY(users.save(id, "Wang", "", "财务", QString()).ok());
    QCOMPARE(t.value("SELECT 密码 FROM usertable WHERE id = :id", {{":id", id}}).toString(), QString());
    // Saving without touching the password keeps it.
    QVERIFY(users.save(id, "Wang", "", "财务", QStringLiteral("x")).ok());
    // std::nullopt leaves the stored hash alone. The login as "wang2" with "x" proves both the
    // rename and the kept password.
    QVERIFY(users.save(id, "Wang2", "会计", "财务", std::nullopt).ok());
    const auto checked = LoginService(t.db()).check(id, "wang2", "x");
    QVERIFY(checked.ok() && checked.value() == LoginService::Outcome::Success);
}

// A password whose hash cannot be made is refused: the account keeps the password it had and a new
// account is not stored, never one left without a password.
void TestLogin::failedHashingNeverStoresAnEmptyPassword()
{
    TestDb t;
    UserService users(t.db());
    const int id = users.add("Wang", "", "财务", QStringLiteral("old")).value();
    const QString before = t.value("SELECT 密码 FROM usertable WHERE id = :id", {{":id", id}}).toString();
    const int accounts = t.count("usertable");
    Status saved = Status::success();
    Status added = Status::success();
    {
        // 24 MB of headroom is below the 64 MB an Argon2 hash needs.
        AddressSpaceCap cap(24);
        if (!cap.active())
            QSKIP("the memory of this process cannot be capped here");
        saved = users.save(id, "Wang", "", "财务", QStringLiteral("new"));
        // Only a failing add replaces `added`. If add wrongly succeeds, `added` stays success and
        // the check below catches it.
        if (auto r = users.add("Li", "", "操作", QStringLiteral("secret")); !r)
            added = r.status();
    }
    QVERIFY(!saved);
    QVERIFY2(saved.error().contains(QStringLiteral("密码加密失败")), qPrintable(saved.error()));
    QVERIFY(!added);
    QVERIFY2(added.error().contains(QStringLiteral("密码没有保存")), qPrintable(added.error()));
    QCOMPARE(t.value("SELECT 密码 FROM usertable WHERE id = :id", {{":id", id}}).toString(), before);
    QCOMPARE(t.count("usertable"), accounts);
    // With the memory there again the same change goes through.
    QVERIFY(users.save(id, "Wang", "", "财务", QStringLiteral("new")).ok());
    QVERIFY(passwordhash::matches(
        t.value("SELECT 密码 FROM usertable WHERE id = :id", {{":id", id}}).toString(), "new"));
}

void TestLogin::nonManagerSeesOnlyOwnAccount()
{
    TestDb t;
    UserService users(t.db());
    QVERIFY(users.add("Clerk", "", "操作", std::nullopt).ok());
    // The Account passed is the viewer. A 操作 user named " clerk " sees only the Clerk row, matched
    // ignoring case and blanks, while a 管理 viewer sees Clerk plus the seeded 管理员.
    const auto own = users.visibleAccounts({" clerk ", "操作"});
    QVERIFY(own.ok());
    QCOMPARE(own.value().size(), 1);
    QCOMPARE(own.value().first().name, QStringLiteral("Clerk"));
    const auto all = users.visibleAccounts({"管理员", "管理"});
    QVERIFY(all.ok());
    QCOMPARE(all.value().size(), 2);
}

// Another manager removed the account while the form was open: nothing is saved or logged, and
// the message says why.
void TestLogin::anAccountRemovedMeanwhileIsNotSaved()
{
    TestDb t;
    UserService users(t.db());
    const auto id = users.add("Li", "", "操作", std::nullopt);
    QVERIFY(id.ok());
    QVERIFY(users.remove(id.value()).ok());
    const int logged = t.count(QStringLiteral("操作日志"));
    // Both the full save and setFirstPassword must fail on the removed id with the same reason.
    for (const Status &s : {users.save(id.value(), "Li", "", "操作", std::nullopt),
                            users.setFirstPassword(id.value(), QStringLiteral("abc123"))}) {
        QVERIFY(!s.ok());
        QVERIFY2(s.error().contains(QStringLiteral("已经不存在")), qPrintable(s.error()));
    }
    // The log count is unchanged and only the seeded account is left.
    QCOMPARE(t.count(QStringLiteral("操作日志")), logged);
    QCOMPARE(t.count(QStringLiteral("usertable")), 1);
}

void TestLogin::accountNeedsANameAndNoBlankPassword()
{
    TestDb t;
    UserService users(t.db());
    QVERIFY(!users.add("  ", "", "操作", std::nullopt).ok());
    QVERIFY(!users.add("Li", "", "操作", QStringLiteral("   ")).ok());
    QCOMPARE(t.count("usertable"), 1); // only the seeded 管理员
    const auto id = users.add(" Li ", "会计", "财务", std::nullopt);
    QVERIFY2(id.ok(), qPrintable(id.error()));
    // The joined row shows the trimmed name, an empty password column for std::nullopt, and the
    // right 财务.
    QCOMPARE(t.value("SELECT 用户 || '|' || 密码 || '|' || 权限 FROM usertable WHERE id = :id",
                     {{":id", id.value()}})
                 .toString(),
             QStringLiteral("Li||财务"));
    // An empty name or a blank password is refused on save too, and the stored name stays "Li".
    QVERIFY(!users.save(id.value(), "", "", "财务", std::nullopt).ok());
    QVERIFY(!users.save(id.value(), "Li", "", "财务", QStringLiteral(" ")).ok());
    QCOMPARE(t.value("SELECT 用户 FROM usertable WHERE id = :id", {{":id", id.value()}}).toString(),
             QStringLiteral("Li"));
}

void TestLogin::unreadableAccountsAreFailuresNotRefusals()
{
    TestDb t;
    // With the table renamed, every query on usertable fails. check must then return an error
    // naming the table, not Refused.
    QVERIFY(t.exec("ALTER TABLE usertable RENAME TO usertable_moved"));
    const LoginService login(t.db());
    const auto checked = login.check(1, "管理员", "");
    QVERIFY(!checked.ok());
    QVERIFY2(checked.error().contains("usertable"), qPrintable(checked.error()));
    QVERIFY(!login.accounts().ok());
    QVERIFY(!UserService(t.db()).visibleAccounts({"管理员", "管理"}).ok());
}

void TestLogin::rightsChecks_data()
{
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("manager");
    QTest::addColumn<bool>("managerOrFinance");
    QTest::newRow("管理") << "管理" << true << true;
    QTest::newRow("财务") << "财务" << false << true;
    QTest::newRow("操作") << "操作" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestLogin::rightsChecks()
{
    QFETCH(QString, right);
    QFETCH(bool, manager);
    QFETCH(bool, managerOrFinance);
    // Only 管理 counts as manager. 财务 adds only to managerOrFinance, and 操作 or an empty right gets
    // neither.
    const Account a{"x", right};
    QCOMPARE(rights::isManager(a), manager);
    QCOMPARE(rights::isManagerOrFinance(a), managerOrFinance);
}

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_loginservice.moc"
