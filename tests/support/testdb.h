#pragma once

#include "appcontext.h"
#include "recordingmessenger.h"

#include <QTemporaryDir>
#include <memory>

// A fresh seeded database in a temporary folder, with a context logged in as the seeded manager
// and a clock fixed at 2024-03-05 10:00 unless a test sets another.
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
    QString path() const;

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
};
