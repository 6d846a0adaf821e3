#pragma once

// The bare SQL a benchmark stands for, run through SQLite's own C API on the same file: no Qt, no
// model, no program around it. Every column of every row read is fetched, as a program would.
// BareServer (bareserver.h) does the same on a PostgreSQL server through libpq.

#include <QRegularExpression>
#include <QString>
#include <QVariantMap>
#include <climits>
#include <sqlite3.h>

// What a benchmark asks of the bare side, whichever database it runs on.
class BareRunner
{
public:
    virtual ~BareRunner() = default;
    // Runs `sql` for at most `maxRows` rows, reading every column; the rows read, -1 on failure.
    // A row limit is put into the statement as LIMIT, so the database plans for those rows only
    // (a sort keeps the first rows instead of ordering the whole table).
    virtual int run(const QString &sql, const QVariantMap &binds = {}, int maxRows = INT_MAX) = 0;
    // Runs statements without rows (several, separated by ";").
    virtual bool exec(const QString &sql) = 0;
    virtual QString error() const = 0;
};

class BareSql : public BareRunner
{
public:
    explicit BareSql(const QString &path, bool readOnly = true)
    {
        const QByteArray file = path.toUtf8();
        sqlite3_open_v2(file.constData(), &m_db, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                        nullptr);
        sqlite3_busy_timeout(m_db, 3000);
    }
    ~BareSql() override { sqlite3_close(m_db); }
    BareSql(const BareSql &) = delete;
    BareSql &operator=(const BareSql &) = delete;

    sqlite3 *handle() const { return m_db; }

    int run(const QString &sql, const QVariantMap &binds = {}, int maxRows = INT_MAX) override
    {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = limited(sql, maxRows).toUtf8();
        if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return -1;
        }
        for (auto it = binds.cbegin(); it != binds.cend(); ++it) {
            const QByteArray name =
                (it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key()).toUtf8();
            const int i = sqlite3_bind_parameter_index(stmt, name.constData());
            if (i == 0)
                continue;
            const QVariant &v = it.value();
            if (v.isNull()) {
                sqlite3_bind_null(stmt, i);
            } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(stmt, i, v.toLongLong());
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(stmt, i, v.toDouble());
            } else {
                const QByteArray s = v.toString().toUtf8();
                sqlite3_bind_text(stmt, i, s.constData(), int(s.size()), SQLITE_TRANSIENT);
            }
        }
        int rows = 0;
        int rc = SQLITE_ROW;
        while (rows < maxRows && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ++rows;
            const int columns = sqlite3_column_count(stmt);
            for (int c = 0; c < columns; ++c)
                m_sink += sqlite3_column_bytes(stmt, c) + (sqlite3_column_text(stmt, c) ? 1 : 0);
        }
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
            rows = -1;
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    bool exec(const QString &sql) override
    {
        char *error = nullptr;
        const bool ok = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error) == SQLITE_OK;
        if (error) {
            m_error = QString::fromUtf8(error);
            sqlite3_free(error);
        }
        return ok;
    }
    QString error() const override { return m_error; }

    // `sql` asking for at most `maxRows` rows: a LIMIT at its end, or around it when it has one.
    static QString limited(const QString &sql, int maxRows)
    {
        if (maxRows == INT_MAX)
            return sql;
        static const QRegularExpression hasLimit(QStringLiteral("\\bLIMIT\\s+\\d+(\\s+OFFSET\\s+\\d+)?\\s*$"),
                                                 QRegularExpression::CaseInsensitiveOption);
        if (hasLimit.match(sql).hasMatch())
            return QStringLiteral("SELECT * FROM (%1) LIMIT %2").arg(sql).arg(maxRows);
        return sql + QStringLiteral(" LIMIT %1").arg(maxRows);
    }

private:
    sqlite3 *m_db = nullptr;
    QString m_error;
    qint64 m_sink = 0;
};
