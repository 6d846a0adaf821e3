#pragma once

#include "store/appcontext.h"
#include "store/serveraddress.h"
#include "support/recordingmessenger.h"

#include <QTemporaryDir>
#include <memory>

// A fresh seeded database in a temporary folder, with a context logged in as the seeded manager
// and a clock fixed at 2024-03-05 10:00 unless a test sets another.
//
// A test binary registered for the server (TRFP_TEST_BACKEND=postgresql) gets a fresh database on
// the PostgreSQL server named by TRFP_TEST_SERVER instead, copied from a template database that
// has the schema and seed; without a server it skips (exit code 77). The temporary folder is there
// on both, for the files a test writes.
class TestDb
{
public:
    TestDb();
    ~TestDb();
    TestDb(const TestDb &) = delete;
    TestDb &operator=(const TestDb &) = delete;

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    AppContext &ctx() { return m_ctx; }
    QSqlDatabase db() const { return m_ctx.db(); }
    RecordingMessenger &messages() { return m_messages; }
    QString dir() const { return m_dir.path(); }
    // The database file; on the server the address of the test's database.
    QString path() const;
    // This run uses the PostgreSQL server.
    static bool onServer();
    // The address of the server's maintenance database (from TRFP_TEST_SERVER); only onServer().
    static ServerAddress serverAddress();
    // Makes a new empty (or template-copied) database on the test server and returns its address;
    // its name begins with `prefix`.
    static Result<ServerAddress> createServerDatabase(bool withSchema, const QString &prefix = {});
    static void dropServerDatabase(const QString &name);
    // A statement as the test server's superuser on `database` (the maintenance database when
    // empty): the first column of the first row, true for a statement without rows, invalid (with
    // a warning) on failure.
    static QVariant asServerAdmin(const QString &database, const QString &text);
    // Cuts every connection to this test's server database, as a restart of the server does, and
    // waits until the server has let them go. False when that did not happen.
    bool cutServerConnections() const;
    // Opens a second connection `connectionName` to this test's database (a second program on it),
    // in the calling thread. The caller closes it with Database::close.
    Status openAnother(const QString &connectionName) const;

    void setNow(const QDateTime &now);
    void loginAs(const QString &name, const QString &right);

    // Run a statement; an error fails the running test at once, so a broken fixture cannot pass
    // for a refusal the test expects.
    bool exec(const QString &sql, const QVariantMap &binds = {});
    QVariant value(const QString &sql, const QVariantMap &binds = {});
    int count(const QString &table);

private:
    QTemporaryDir m_dir;
    AppContext m_ctx;
    RecordingMessenger m_messages;
    QDateTime m_now;
    bool m_ok = false;
    QString m_error;
    QString m_serverDatabase;
};
