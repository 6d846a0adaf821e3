#pragma once

// The bare SQL a benchmark stands for, run on the PostgreSQL server through libpq alone, as psql
// would send it: no Qt, no model. Named placeholders (:name) become $1, $2, ... and every value
// goes as text for the server to type, as psql's variables do. A row limit is the server's LIMIT
// around the statement, so the server plans for the first rows as the program's first screen does.

#include "baresql.h"
#include "store/serveraddress.h"

#include <QByteArrayList>
#include <QHash>
#include <libpq-fe.h>

class BareServer : public BareRunner
{
public:
    explicit BareServer(const ServerAddress &address)
    {
        const QByteArray host = address.host.toUtf8(), port = QByteArray::number(address.port),
                         user = address.user.toUtf8(), database = address.database.toUtf8(),
                         password = address.password.toUtf8();
        const char *keys[] = {"host", "port", "user", "dbname", password.isEmpty() ? nullptr : "password",
                              nullptr};
        const char *values[] = {host.constData(),     port.constData(),     user.constData(),
                                database.constData(), password.constData(), nullptr};
        m_conn = PQconnectdbParams(keys, values, 0);
        if (PQstatus(m_conn) != CONNECTION_OK)
            m_error = QString::fromUtf8(PQerrorMessage(m_conn));
    }
    ~BareServer() override { PQfinish(m_conn); }
    BareServer(const BareServer &) = delete;
    BareServer &operator=(const BareServer &) = delete;

    bool isOpen() const { return PQstatus(m_conn) == CONNECTION_OK; }

    int run(const QString &sql, const QVariantMap &binds = {}, int maxRows = INT_MAX) override
    {
        QByteArrayList values;
        QString text = numbered(sql, binds, values);
        if (maxRows != INT_MAX)
            text = QStringLiteral("SELECT * FROM (%1) bare LIMIT %2").arg(text).arg(maxRows);
        QList<const char *> pointers;
        for (const QByteArray &v : values)
            pointers.append(v.isNull() ? nullptr : v.constData());
        PGresult *result = PQexecParams(m_conn, text.toUtf8().constData(), int(pointers.size()), nullptr,
                                        pointers.constData(), nullptr, nullptr, 0);
        int rows = -1;
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            rows = PQntuples(result);
            const int columns = PQnfields(result);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    m_sink += PQgetlength(result, r, c) + (PQgetisnull(result, r, c) ? 0 : 1);
        } else {
            m_error = QString::fromUtf8(PQresultErrorMessage(result));
        }
        PQclear(result);
        return rows;
    }

    bool exec(const QString &sql) override
    {
        PGresult *result = PQexec(m_conn, sql.toUtf8().constData());
        const bool ok =
            PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        if (!ok)
            m_error = QString::fromUtf8(PQresultErrorMessage(result));
        PQclear(result);
        return ok;
    }

    QString error() const override { return m_error; }

private:
    // `sql` with each :name outside quotes turned into $n (the same name, the same n); the values
    // in the order of n, as text (null for a null value).
    static QString numbered(const QString &sql, const QVariantMap &binds, QByteArrayList &values)
    {
        QHash<QString, int> numbers;
        QString out;
        out.reserve(sql.size());
        QChar quote;
        for (qsizetype i = 0; i < sql.size(); ++i) {
            const QChar c = sql[i];
            if (!quote.isNull()) {
                out += c;
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                out += c;
                continue;
            }
            const bool startsName = c == QLatin1Char(':') && i + 1 < sql.size() &&
                                    (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_')) &&
                                    (i == 0 || sql[i - 1] != QLatin1Char(':'));
            if (!startsName) {
                out += c;
                continue;
            }
            qsizetype end = i + 1;
            while (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == QLatin1Char('_')))
                ++end;
            const QString name = sql.mid(i, end - i);
            int n = numbers.value(name);
            if (n == 0) {
                const QVariant v = binds.contains(name) ? binds.value(name) : binds.value(name.mid(1));
                values.append(v.isNull() ? QByteArray() : v.toString().toUtf8());
                n = int(values.size());
                numbers.insert(name, n);
            }
            out += QLatin1Char('$') + QString::number(n);
            i = end - 1;
        }
        return out;
    }

    PGconn *m_conn = nullptr;
    QString m_error;
    qint64 m_sink = 0;
};
