/*
 * Carries out the format dialog's reads and writes on the template table bbmc and on the settings
 * table 销货单位, through the context's connection. An import takes three steps: readPackage copies
 * every row of the package file over its own read-only SQLite connection, checkTemplate tests each
 * row, and only when every row passes are they inserted in one transaction. A package is therefore
 * added whole or not at all. Copies are matched by template name with letter case ignored. The
 * default format and the reprint mark are written to the settings record found by
 * SettingsRecord::load, identified by its id.
 */
#include "issue/printformatservice.h"

#include "platform/report/templatereader.h"
#include "platform/sql/sqldialect.h"

#include "documents/templatestore.h"
#include "issue/noteprintlog.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"
#include "store/transaction.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace
{

// The templates of the other documents live in the same store but are no delivery-note formats.
const QString ListFormats =
    QStringLiteral("SELECT 编号, 报表名称 FROM bbmc WHERE COALESCE(报表名称, '') NOT IN ") +
    TemplateStore::otherDocumentsSql() + QStringLiteral(" ORDER BY COALESCE(排序, ''), 编号");
const QString SetDefault = QStringLiteral("UPDATE 销货单位 SET 默认格式 = :fmt WHERE id = :id");
const QString ReadPackage = QStringLiteral("SELECT 报表名称, bc FROM bbmc");
const QString AddTemplate = QStringLiteral("INSERT INTO bbmc (报表名称, bc) VALUES (:name, :bc)");
const QString DeleteTemplate = QStringLiteral("DELETE FROM bbmc WHERE 编号 = :id");
// Both sides are upper-cased, so the match ignores letter case; ORDER BY 编号 lets copies() take the
// first stored row of that name.
const QString ReadCopies =
    QStringLiteral("SELECT 份数, 联名称 FROM bbmc WHERE upper(报表名称) = upper(:name) ORDER BY 编号");
// This updates every row whose name matches, in any case, not only the first one that ReadCopies
// returns.
const QString WriteCopies =
    QStringLiteral("UPDATE bbmc SET 份数 = :n, 联名称 = :lm WHERE upper(报表名称) = upper(:name)");

// The package's values are kept as read. The name is converted only for checking and inserting,
// and bc goes to the store unchanged.
struct PackageRow {
    QVariant name;
    QVariant bc;
};

// This message covers a file that exists but cannot be opened as a database, or whose bbmc table
// cannot be queried or fully read.
QString notAPackage(const QString &path)
{
    return QStringLiteral("“%1”不是可用的报表格式文件（文件中没有可读的 bbmc 报表表），没有加入任何报表。")
        .arg(QFileInfo(path).fileName());
}

// Reads the package on a connection of its own, opened read-only and removed again afterwards.
Result<QList<PackageRow>> readPackage(const QString &path)
{
    // A missing path gets its own message before any connection is made.
    if (!QFileInfo(path).isFile())
        return Status::failure(QStringLiteral("找不到文件“%1”，没有加入任何报表。").arg(path));
    // The counter gives each call its own connection name (prl-import-0, prl-import-1, …), so a
    // second import never replaces a connection that is still registered; fetchAndAddRelaxed
    // returns the value before the increment.
    static QAtomicInt counter;
    const QString connection = QStringLiteral("prl-import-%1").arg(counter.fetchAndAddRelaxed(1));
    // out starts as the failure; only a complete read replaces it.
    Result<QList<PackageRow>> out = Status::failure(notAPackage(path));
    {
        // The inner block destroys db before removeDatabase, which Qt requires so that the
        // connection is no longer in use when it is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            SqlDialect::streamRows(q);
            if (q.exec(ReadPackage)) {
                QList<PackageRow> rows;
                while (q.next())
                    rows.append({q.value(0), q.value(1)});
                // Rows are kept only when iteration ended without an error, so a read broken off
                // midway counts as no package rather than as part of one.
                if (!q.lastError().isValid())
                    out = rows;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return out;
}

// A template that would go into the store only to fail when printed: without a name, with a name
// the store's column (50 characters) or the format list cannot hold, without content or with
// content the report engine does not read.
Status checkTemplate(int position, const PackageRow &row)
{
    // The name is trimmed here, and the insert trims it the same way, so what is checked is what
    // gets stored.
    const QString name = row.name.toString().trimmed();
    if (name.isEmpty())
        return Status::failure(QStringLiteral("第%1个报表没有名称").arg(position));
    // Messages show at most 20 characters of the name. For example, a 30-character name appears as
    // its first 20 characters followed by "…", while the length in the message is still 30.
    const QString shownName = name.size() > 20 ? name.left(20) + QStringLiteral("…") : name;
    // QString::size counts UTF-16 units, so a character outside the Basic Multilingual Plane
    // counts as two toward the limit of 50.
    if (name.size() > PrintFormatService::MaxNameLength)
        return Status::failure(QStringLiteral("第%1个报表“%2”的名称有%3个字，最多只能有%4个字")
                                   .arg(position)
                                   .arg(shownName)
                                   .arg(name.size())
                                   .arg(PrintFormatService::MaxNameLength));
    // isPrint refuses control characters such as tabs and line breaks anywhere in the name.
    for (const QChar c : name)
        if (!c.isPrint())
            return Status::failure(
                QStringLiteral("第%1个报表“%2”的名称中有不能显示的字符").arg(position).arg(shownName));
    const QByteArray bytes = row.bc.toByteArray();
    if (bytes.isEmpty())
        return Status::failure(QStringLiteral("第%1个报表“%2”没有内容").arg(position).arg(shownName));
    // The content must be parsed by the same reader that printing uses; its error text is added to
    // the message.
    if (const auto read = TemplateReader::read(bytes); !read)
        return Status::failure(
            QStringLiteral("第%1个报表“%2”无法读取：%3").arg(position).arg(shownName, read.error()));
    return Status::success();
}

} // namespace

PrintFormatService::PrintFormatService(const AppContext &ctx) : m_ctx(ctx) {}

Result<QList<PrintFormatService::Format>> PrintFormatService::formats() const
{
    QSqlQuery q(m_ctx.db());
    SqlDialect::streamRows(q);
    if (Status s = sql::exec(q, ListFormats); !s)
        return s;
    QList<Format> out;
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

QString PrintFormatService::defaultFormat() const
{
    return SettingsRecord::load(m_ctx.db()).defaultFormat();
}

Status PrintFormatService::setDefaultFormat(const QString &name) const
{
    const SettingsRecord settings = SettingsRecord::load(m_ctx.db());
    // With no settings record there is nothing to update, so this is refused instead of running an
    // update that changes no row.
    if (!settings.isValid())
        return Status::failure(QStringLiteral("没有找到公司设置记录，默认打印格式没有保存。"));
    return sql::run(m_ctx.db(), SetDefault,
                    {{QStringLiteral(":fmt"), name.isEmpty() ? QVariant() : QVariant(name)},
                     {QStringLiteral(":id"), settings.record().value(QStringLiteral("id"))}});
}

Result<int> PrintFormatService::importPackage(const QString &path) const
{
    const Result<QList<PackageRow>> rows = readPackage(path);
    if (!rows)
        return rows.status();
    // An empty package is refused with its own message, apart from an unreadable one.
    if (rows.value().isEmpty())
        return Status::failure(
            QStringLiteral("“%1”中没有报表格式，没有加入任何报表。").arg(QFileInfo(path).fileName()));

    // One bad template refuses the whole package: a package is a set of formats made together.
    for (qsizetype i = 0; i < rows.value().size(); ++i)
        if (Status s = checkTemplate(int(i + 1), rows.value().at(i)); !s)
            return Status::failure(
                QStringLiteral("“%1”中%2，没有加入任何报表。").arg(QFileInfo(path).fileName(), s.error()));

    const QSqlDatabase db = m_ctx.db();
    // Every insert runs in this one transaction. The first failing insert stops the loop, and the
    // message says that no report was added.
    Transaction tx(db);
    if (!tx.active())
        return tx.failure(QStringLiteral("加入报表格式"));
    for (const PackageRow &row : rows.value())
        if (Status s = sql::run(
                db, AddTemplate,
                {{QStringLiteral(":name"), row.name.toString().trimmed()}, {QStringLiteral(":bc"), row.bc}});
            !s)
            return Status::failure(s.error() + QStringLiteral("\n没有加入任何报表。"));
    if (!tx.commit())
        return tx.failure(QStringLiteral("加入报表格式"));
    // Every row read was inserted, so the number of rows read is the number added.
    return int(rows.value().size());
}

Status PrintFormatService::remove(int id) const
{
    return sql::run(m_ctx.db(), DeleteTemplate, {{QStringLiteral(":id"), id}});
}

Status PrintFormatService::checkPrintable(const QString &name)
{
    if (name.trimmed().isEmpty())
        return Status::failure(QStringLiteral("请先选择打印报表格式"));
    // This is an exact, case-sensitive comparison with the statement template's name.
    if (name == QStringLiteral("客户对账单"))
        return Status::failure(QStringLiteral("客户对账单在统计报表打印！"));
    return Status::success();
}

Result<notecopies::Setting> PrintFormatService::copies(const QString &name) const
{
    auto rows = sql::records(m_ctx.db(), ReadCopies, {{QStringLiteral(":name"), name}});
    if (!rows)
        return rows.status();
    // A name with no stored template yields a default Setting.
    if (rows.value().isEmpty())
        return notecopies::Setting();
    const QSqlRecord &r = rows.value().first();
    return notecopies::Setting::fromStored(r.value(0), r.value(1));
}

Status PrintFormatService::setCopies(const QString &name, const notecopies::Setting &setting) const
{
    // setting.count() is stored, not the raw copies field, and the captions go in the Setting's
    // stored form.
    return sql::run(m_ctx.db(), WriteCopies,
                    {{QStringLiteral(":n"), setting.count()},
                     {QStringLiteral(":lm"), setting.storedCaptions()},
                     {QStringLiteral(":name"), name}});
}

bool PrintFormatService::reprintMarked() const
{
    return noteprintlog::marksReprints(SettingsRecord::load(m_ctx.db()));
}

Status PrintFormatService::setReprintMarked(bool on) const
{
    const SettingsRecord settings = SettingsRecord::load(m_ctx.db());
    if (!settings.isValid())
        return Status::failure(QStringLiteral("没有找到公司设置记录，补打标记的设置没有保存。"));
    // The flag is stored as 1 or 0 on the settings record's row.
    return sql::run(m_ctx.db(), QStringLiteral("UPDATE 销货单位 SET 打印补打标记 = :on WHERE id = :id"),
                    {{QStringLiteral(":on"), on ? 1 : 0},
                     {QStringLiteral(":id"), settings.record().value(QStringLiteral("id"))}});
}
