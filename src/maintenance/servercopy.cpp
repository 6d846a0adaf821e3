#include "maintenance/servercopy.h"

#include "platform/sql/nativehandle.h"
#include "platform/sql/sqldialect.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <charconv>
#include <libpq-fe.h>

namespace servercopy
{

namespace
{

const QString Version = QStringLiteral("schema_version");
const QString BackupRecord = QStringLiteral("bktime");

// The server folds unquoted names to lower case, ASCII letters only: how our schema's names look
// in its catalog.
QString folded(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (c.unicode() < 128)
            c = c.toLower();
    return out;
}

QString quoted(const QString &name)
{
    return SqlDialect::quotedAsIs(name);
}

Result<QStringList> column(const QSqlDatabase &db, const QString &text, const sql::Binds &binds = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (Status s = sql::exec(q, text, binds); !s)
        return s;
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

Result<qint64> rowCount(const QSqlDatabase &db, const QString &table)
{
    auto n = sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoted(table)));
    if (!n)
        return n.status();
    return n.value().toLongLong();
}

// Tables worth copying from the file: its own, without SQLite's, the full-text index (the server
// keeps its search index by itself) and the schema version (the server records its own).
Result<QStringList> sourceTables(const QSqlDatabase &db)
{
    auto virtuals = column(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                              "sql LIKE 'CREATE VIRTUAL TABLE%'"));
    if (!virtuals)
        return virtuals.status();
    auto all = column(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                         "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    if (!all)
        return all.status();
    QStringList out;
    for (const QString &t : all.value()) {
        const bool index =
            std::any_of(virtuals.value().cbegin(), virtuals.value().cend(),
                        [&](const QString &v) { return t == v || t.startsWith(v + QLatin1Char('_')); });
        if (!index && t != Version)
            out << t;
    }
    return out;
}

struct TargetColumn {
    QString name;
    QString type; // information_schema data_type
};

Result<QList<TargetColumn>> targetColumns(const QSqlDatabase &db, const QString &table)
{
    auto rows = sql::rows(db,
                          QStringLiteral("SELECT column_name, data_type FROM information_schema.columns "
                                         "WHERE table_schema = current_schema() AND table_name = :t "
                                         "ORDER BY ordinal_position"),
                          {{QStringLiteral(":t"), table}});
    if (!rows)
        return rows.status();
    QList<TargetColumn> out;
    for (const QVariantMap &r : rows.value())
        out.append({r.value(QStringLiteral("column_name")).toString(),
                    r.value(QStringLiteral("data_type")).toString()});
    return out;
}

// A value of the file as the server's column takes it. SQLite keeps any value in any column, so
// a number may sit in a text column and an empty text in a number column.
Result<QVariant> converted(const QVariant &value, const QString &type)
{
    if (value.isNull())
        return QVariant();
    const bool integer = type == QLatin1String("integer") || type == QLatin1String("bigint") ||
                         type == QLatin1String("smallint");
    const bool real = type == QLatin1String("double precision") || type == QLatin1String("real") ||
                      type == QLatin1String("numeric");
    if (integer || real) {
        if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return QVariant();
            bool ok = false;
            const double d = text.toDouble(&ok);
            if (!ok)
                return Status::failure(QStringLiteral("“%1”不是数字").arg(text));
            return integer ? QVariant(qint64(qRound64(d))) : QVariant(d);
        }
        return integer ? QVariant(value.toLongLong()) : QVariant(value.toDouble());
    }
    if (type == QLatin1String("bytea"))
        return QVariant(value.toByteArray());
    if (type == QLatin1String("boolean"))
        return QVariant(value.toBool());
    return QVariant(value.toString());
}

// A value as COPY's text format writes it: \N for null; in text, backslash and the characters that
// separate fields and rows written as escapes; bytea in hex, whose own backslash is escaped as well.
void appendCopyText(QByteArray &out, const QVariant &value)
{
    if (value.isNull()) {
        out += "\\N";
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
        out += QByteArray::number(value.toLongLong());
        return;
    case QMetaType::Double: {
        // The shortest text that reads back as the same double: every digit of a REAL comes over.
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value.toDouble()).ptr;
        out.append(digits, end - digits);
        return;
    }
    case QMetaType::Bool:
        out += value.toBool() ? 't' : 'f';
        return;
    case QMetaType::QByteArray:
        out += "\\\\x";
        out += value.toByteArray().toHex();
        return;
    default:
        break;
    }
    const QByteArray text = value.toString().toUtf8();
    out.reserve(out.size() + text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

// One table's rows streamed to the server by COPY on the Qt connection's own libpq connection, so
// they land in the copy's transaction. Rows go out in blocks of about a megabyte.
class CopyIn
{
public:
    CopyIn(const QSqlDatabase &target, const QString &table)
        : m_conn(nativehandle::server(target)), m_table(table)
    {
    }
    ~CopyIn()
    {
        if (m_open)
            abandon();
    }

    Status start(const QString &statement)
    {
        if (!m_conn)
            return Status::failure(QStringLiteral("复制到服务器需要 PostgreSQL 的连接。"));
        // A query of the Qt driver still reading its rows would take the connection's answers.
        if (PQtransactionStatus(m_conn) != PQTRANS_INTRANS)
            return failed(QStringLiteral("开始写入表“%1”"), QStringLiteral("连接不在空闲的事务中"));
        PGresult *r = PQexec(m_conn, statement.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        const QString message = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
        if (!ok) {
            drain();
            return failed(QStringLiteral("开始写入表“%1”"), message);
        }
        m_open = true;
        m_buffer.reserve(BlockSize + 64 * 1024);
        return Status::success();
    }

    void append(const QVariant &value, bool lastOfRow)
    {
        appendCopyText(m_buffer, value);
        m_buffer += lastOfRow ? '\n' : '\t';
    }

    Status sendIfFull() { return m_buffer.size() >= BlockSize ? send() : Status::success(); }

    Status finish()
    {
        if (Status s = send(); !s)
            return s;
        m_open = false;
        if (PQputCopyEnd(m_conn, nullptr) != 1) {
            const QString message = QString::fromUtf8(PQerrorMessage(m_conn));
            drain();
            return failed(QStringLiteral("写入表“%1”"), message);
        }
        QString message;
        while (PGresult *r = PQgetResult(m_conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && message.isEmpty())
                message = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
        }
        return message.isEmpty() ? Status::success() : failed(QStringLiteral("写入表“%1”"), message);
    }

    // Ends an unfinished COPY with an error: the server discards its rows, and the transaction can
    // only be rolled back.
    void abandon()
    {
        if (!m_open)
            return;
        m_open = false;
        if (PQputCopyEnd(m_conn, "copy abandoned") == 1)
            drain();
    }

private:
    static constexpr qsizetype BlockSize = 1024 * 1024;

    Status send()
    {
        if (m_buffer.isEmpty())
            return Status::success();
        if (PQputCopyData(m_conn, m_buffer.constData(), int(m_buffer.size())) != 1) {
            const QString message = QString::fromUtf8(PQerrorMessage(m_conn));
            abandon();
            return failed(QStringLiteral("写入表“%1”"), message);
        }
        m_buffer.resize(0);
        return Status::success();
    }

    void drain()
    {
        while (PGresult *r = PQgetResult(m_conn))
            PQclear(r);
    }

    Status failed(const QString &what, const QString &message) const
    {
        return Status::failure(sql::failure(what.arg(m_table), message.trimmed()));
    }

    PGconn *m_conn;
    QString m_table;
    QByteArray m_buffer;
    bool m_open = false;
};

// Drops the table's indexes that no key or unique constraint stands on and returns the statements
// that build them again. Built once over all rows, the notes' trigram indexes take half the time
// that keeping them up row by row does. The drop is part of the copy's transaction, so a failed
// copy leaves them in place. A table of another owner keeps its indexes (only the owner may drop).
Result<QStringList> setIndexesAside(const QSqlDatabase &target, const QString &table)
{
    auto indexes = sql::rows(
        target,
        QStringLiteral(
            "SELECT ic.relname AS name, pg_get_indexdef(x.indexrelid) AS definition FROM pg_index x "
            "JOIN pg_class ic ON ic.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
            "WHERE t.oid = to_regclass(:t) AND pg_has_role(t.relowner, 'USAGE') AND NOT EXISTS "
            "(SELECT 1 FROM pg_constraint c WHERE c.conindid = x.indexrelid) ORDER BY ic.relname"),
        {{QStringLiteral(":t"), quoted(table)}});
    if (!indexes)
        return indexes.status();
    QStringList definitions;
    QSqlQuery drop(target);
    for (const QVariantMap &index : indexes.value()) {
        if (!drop.exec(
                QStringLiteral("DROP INDEX %1").arg(quoted(index.value(QStringLiteral("name")).toString()))))
            return Status::failure(
                sql::failure(QStringLiteral("暂时去掉表“%1”的索引").arg(table), drop.lastError().text()));
        definitions << index.value(QStringLiteral("definition")).toString();
    }
    return definitions;
}

Status copyTable(const QSqlDatabase &source, const QSqlDatabase &target, const QString &table,
                 const QString &targetTable)
{
    auto targetCols = targetColumns(target, targetTable);
    if (!targetCols)
        return targetCols.status();
    QHash<QString, QString> typeOf;
    for (const TargetColumn &c : targetCols.value())
        typeOf.insert(c.name, c.type);

    const QSqlRecord sourceRecord = source.record(table);
    QStringList sourceCols, types;
    for (int i = 0; i < sourceRecord.count(); ++i) {
        const QString name = sourceRecord.fieldName(i);
        if (!typeOf.contains(folded(name)))
            return Status::failure(QStringLiteral("服务器数据库的表“%1”没有“%2”这一栏。").arg(table, name));
        sourceCols << name;
        types << typeOf.value(folded(name));
    }
    // SQLite's implicit row number, which the server keeps as a column of its own (the note list
    // keys its rows by it).
    if (typeOf.contains(QStringLiteral("rowid")) &&
        !sourceCols.contains(QStringLiteral("rowid"), Qt::CaseInsensitive)) {
        sourceCols << QStringLiteral("rowid");
        types << typeOf.value(QStringLiteral("rowid"));
    }
    if (sourceCols.isEmpty())
        return Status::success();

    if (Status s = sql::run(target, QStringLiteral("DELETE FROM %1").arg(quoted(targetTable))); !s)
        return s;

    QStringList sourceList, targetList;
    for (const QString &c : sourceCols) {
        sourceList << quoted(c);
        targetList << quoted(folded(c));
    }
    QSqlQuery read(source);
    read.setForwardOnly(true);
    if (!read.exec(
            QStringLiteral("SELECT %1 FROM %2").arg(sourceList.join(QStringLiteral(", ")), quoted(table))) ||
        (!read.next() && read.lastError().isValid()))
        return Status::failure(
            sql::failure(QStringLiteral("读取表“%1”").arg(table), read.lastError().text()));
    if (!read.isValid())
        return Status::success();

    auto aside = setIndexesAside(target, targetTable);
    if (!aside)
        return aside.status();
    const int perRow = int(sourceCols.size());
    CopyIn in(target, table);
    if (Status s = in.start(QStringLiteral("COPY %1 (%2) FROM STDIN")
                                .arg(quoted(targetTable), targetList.join(QStringLiteral(", "))));
        !s)
        return s;
    qint64 rowNumber = 0;
    do {
        ++rowNumber;
        for (int i = 0; i < perRow; ++i) {
            auto v = converted(read.value(i), types.at(i));
            if (!v)
                return Status::failure(QStringLiteral("表“%1”第 %2 行的“%3”%4，服务器不能接受。")
                                           .arg(table)
                                           .arg(rowNumber)
                                           .arg(sourceCols.at(i), v.error()));
            in.append(v.value(), i + 1 == perRow);
        }
        if (Status s = in.sendIfFull(); !s)
            return s;
    } while (read.next());
    if (read.lastError().isValid())
        return Status::failure(
            sql::failure(QStringLiteral("读取表“%1”").arg(table), read.lastError().text()));
    if (Status s = in.finish(); !s)
        return s;
    // Not prepared: the server prepares no DDL, and Qt would take the `::` of the definitions' casts
    // for parameters.
    QSqlQuery build(target);
    for (const QString &definition : aside.value())
        if (!build.exec(definition))
            return Status::failure(
                sql::failure(QStringLiteral("重建表“%1”的索引").arg(table), build.lastError().text()));
    return Status::success();
}

// Ids handed out by the server after the copy must come after the copied ones.
Status advanceSequences(const QSqlDatabase &target)
{
    auto rows =
        sql::rows(target, QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                         "WHERE table_schema = current_schema() AND "
                                         "(column_default LIKE 'nextval(%' OR is_identity = 'YES')"));
    if (!rows)
        return rows.status();
    for (const QVariantMap &r : rows.value()) {
        const QString table = r.value(QStringLiteral("table_name")).toString();
        const QString col = r.value(QStringLiteral("column_name")).toString();
        if (Status s = sql::run(target,
                                QStringLiteral("SELECT setval(pg_get_serial_sequence(:t, :c), "
                                               "COALESCE(MAX(%1), 0) + 1, false) FROM %2")
                                    .arg(quoted(col), quoted(table)),
                                {{QStringLiteral(":t"), quoted(table)}, {QStringLiteral(":c"), col}});
            !s)
            return s;
    }
    return Status::success();
}

} // namespace

QStringList seededTables()
{
    return {QStringLiteral("usertable"),
            QStringLiteral("销货单位"),
            QStringLiteral("djno"),
            QStringLiteral("zllb"),
            QStringLiteral("zlmc"),
            QStringLiteral("gs"),
            QStringLiteral("setlm"),
            QStringLiteral("tjdylm"),
            QStringLiteral("bktime"),
            QStringLiteral("bbmc"),
            Version};
}

Result<QList<TableCount>> copy(const QSqlDatabase &source, const QSqlDatabase &target,
                               const Progress &progress)
{
    const QString what = QStringLiteral("复制到服务器");
    auto tables = sourceTables(source);
    if (!tables)
        return tables.status();
    auto onServer =
        column(target, QStringLiteral("SELECT table_name FROM information_schema.tables "
                                      "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'"));
    if (!onServer)
        return onServer.status();
    const QSet<QString> serverTables(onServer.value().cbegin(), onServer.value().cend());

    // The file is read as one snapshot; the server is written in one transaction.
    Transaction reading(source);
    Transaction t(target);
    if (!t.active())
        return t.failure(what);
    // The file's delivery totals come over as they are; the server's triggers would count every
    // copied line a second time, one by one.
    if (Status s = sql::run(target, QStringLiteral("SELECT set_config('trfp.totals_off', 'on', true)")); !s)
        return rolledBack(what, s);

    // Refused while the server database has data of its own: a copy would mix two factories' notes.
    const QStringList seeded = seededTables();
    for (const QString &table : serverTables) {
        if (seeded.contains(table))
            continue;
        auto n = rowCount(target, table);
        if (!n)
            return rolledBack(what, n.status());
        if (n.value() > 0)
            return Status::failure(
                QStringLiteral("服务器上的数据库“%1”已经有资料（表“%2”有 %3 行），不能复制到这里。\n"
                               "请在服务器上新建一个空的数据库，再复制到新的数据库。服务器上的资料没有改动。")
                    .arg(target.databaseName(), table)
                    .arg(n.value()));
    }

    QList<TableCount> counts;
    QStringList copied;
    for (const QString &table : tables.value()) {
        const QString onTarget = folded(table);
        if (!serverTables.contains(onTarget))
            return Status::failure(
                QStringLiteral("服务器数据库没有表“%1”，两边的程序版本可能不同。服务器上的资料没有改动。")
                    .arg(table));
        // The file's record of its own last backup names a folder on the old computer; the server
        // records only backups of the server.
        if (onTarget == BackupRecord) {
            if (Status s = sql::run(target, QStringLiteral("DELETE FROM bktime")); !s)
                return rolledBack(what, s);
            continue;
        }
        if (Status s = copyTable(source, target, table, onTarget); !s)
            return rolledBack(what, s);
        auto from = rowCount(source, table);
        auto to = rowCount(target, onTarget);
        if (!from || !to)
            return rolledBack(what, !from ? from.status() : to.status());
        if (from.value() != to.value())
            return rolledBack(what,
                              Status::failure(QStringLiteral("表“%1”文件中有 %2 行，服务器上却是 %3 行。")
                                                  .arg(table)
                                                  .arg(from.value())
                                                  .arg(to.value())));
        counts.append({table, from.value()});
        copied << quoted(onTarget);
        if (progress)
            progress(counts.last());
    }
    if (Status s = advanceSequences(target); !s)
        return rolledBack(what, s);
    if (!t.commit())
        return t.failure(what);
    // The planner's statistics of the filled tables, so that the first searches on the server
    // already take their indexes; the copy stands even if this fails. Only our own tables: a
    // database-wide ANALYZE by a user who is no superuser warns about every system table.
    if (!copied.isEmpty()) {
        QSqlQuery analyze(target);
        (void)analyze.exec(QStringLiteral("ANALYZE ") + copied.join(QStringLiteral(", ")));
    }
    return counts;
}

} // namespace servercopy
