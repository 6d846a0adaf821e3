#include "issue/notenumbering.h"

#include "platform/core/datetext.h"
#include "platform/sql/sqldialect.h"
#include "store/appcontext.h"
#include "store/settingsrecord.h"
#include "store/sqlutil.h"

#include <QSqlQuery>

namespace
{

const QString MonthlyRestart = QStringLiteral("每月从1开始");
const QString DailyRestart = QStringLiteral("每天从1开始");
const QString MonthlyRunning = QStringLiteral("分月累加");
const QString CustomPrefix = QStringLiteral("自定格式");

bool allDigits(const QString &text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !text.isEmpty();
}

struct Split {
    QString before;
    QString sequence;
};

// A number made under `prefix` carries its whole digit run after it as the sequence, so that
// sequences past 9999 are read in full. Anything else (a prefix typed by hand, a rule changed
// since) keeps the four-character rule: the last four characters, or the whole text when shorter.
Split splitNumber(const QString &number, const QString &prefix)
{
    if (!prefix.isEmpty() && number.startsWith(prefix)) {
        const QString rest = number.mid(prefix.size());
        if (rest.size() >= 4 && allDigits(rest))
            return {prefix, rest};
    }
    const QString last = number.right(4);
    return {number.left(number.size() - last.size()), last};
}

std::optional<qint64> sequenceValue(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

NoteNumbering::NoteNumbering(const AppContext &ctx) : m_db(ctx.db()), m_today(ctx.today()) {}

NoteNumbering::NoteNumbering(const AppContext &ctx, const SettingsRecord &settings)
    : m_db(ctx.db()), m_today(ctx.today()), m_settings(settings)
{
}

const SettingsRecord &NoteNumbering::settings() const
{
    if (!m_settings)
        m_settings = SettingsRecord::load(m_db);
    return *m_settings;
}

QString NoteNumbering::sequenceText(qint64 n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QString NoteNumbering::prefixFor(const QString &rule, const QString &customPrefix, const QDate &today)
{
    if (rule == MonthlyRestart || rule == MonthlyRunning)
        return today.toString(QStringLiteral("yyyyMM"));
    if (rule == DailyRestart)
        return today.toString(QStringLiteral("yyyyMMdd"));
    if (rule == CustomPrefix)
        return customPrefix.isNull() ? QStringLiteral("") : customPrefix;
    return QString();
}

Result<NoteNumbering::CounterRow> NoteNumbering::readRow() const
{
    if (m_row)
        return *m_row;
    QSqlQuery q(m_db);
    const QString text = QStringLiteral("SELECT 送货单号, 送货单日期 FROM djno") +
                         SqlDialect::of(m_db).limit(1) + SqlDialect::of(m_db).forUpdate();
    if (Status s = sql::exec(q, text); !s)
        return s;
    if (!q.next()) {
        // A database without its counter row starts counting again rather than numbering nothing.
        if (Status s =
                sql::run(m_db, QStringLiteral("INSERT INTO djno (送货单号, 送货单日期) VALUES (1, '')"));
            !s)
            return s;
        m_row = CounterRow{1, QString()};
        return *m_row;
    }
    m_row = CounterRow{static_cast<qint64>(sql::num(q.value(0))), q.value(1).toString()};
    return *m_row;
}

Result<qint64> NoteNumbering::counter() const
{
    auto row = readRow();
    if (!row)
        return row.status();
    return row.value().counter;
}

Status NoteNumbering::setCounter(qint64 value) const
{
    Status s =
        sql::run(m_db, QStringLiteral("UPDATE djno SET 送货单号 = :n"), {{QStringLiteral(":n"), value}});
    if (s && m_row)
        m_row->counter = value;
    else
        m_row.reset();
    return s;
}

Result<QString> NoteNumbering::todaysHighestSequence(const QString &prefix) const
{
    // Only numbers of the rule's own shape (the prefix, then at least four digits) can collide
    // with the numbers it hands out; a number typed by hand or under another prefix is left out
    // rather than stopping every save of the day. A day holds few notes, so they are read here.
    QSqlQuery q(m_db);
    SqlDialect::streamRows(q);
    if (Status s = sql::exec(q, QStringLiteral("SELECT 送货单号 FROM shd WHERE 日期2 = :today"),
                             {{QStringLiteral(":today"), datetext::iso(m_today)}});
        !s)
        return s;
    QString highest;
    while (q.next()) {
        const QString number = q.value(0).toString();
        if (!number.startsWith(prefix))
            continue;
        const QString rest = number.mid(prefix.size());
        if (rest.size() < 4 || !allDigits(rest))
            continue;
        // The longest first, so that 10000 counts after 9999.
        if (rest.size() > highest.size() || (rest.size() == highest.size() && rest > highest))
            highest = rest;
    }
    return highest;
}

Status NoteNumbering::resetFromToday(const QString &prefix) const
{
    auto highest = todaysHighestSequence(prefix);
    if (!highest)
        return highest.status();
    if (highest.value().isEmpty())
        return Status::success();
    const auto value = sequenceValue(highest.value());
    if (!value)
        return Status::failure(
            QStringLiteral("今天的送货单号序号“%1”太大，无法生成新的送货单号。").arg(highest.value()));
    return setCounter(*value + 1);
}

Result<QString> NoteNumbering::shownPrefix() const
{
    const QString rule = settings().numberingRule().trimmed();
    const QString prefix = prefixFor(rule, settings().customPrefix(), m_today);
    if (rule != MonthlyRestart && rule != DailyRestart)
        return prefix;
    auto row = readRow();
    if (!row)
        return row.status();
    const QString stored = row.value().restartedUnder.trimmed();
    return stored > prefix ? stored : prefix;
}

Result<std::optional<QString>> NoteNumbering::settleNext() const
{
    const QString rule = settings().numberingRule().trimmed();
    const QString prefix = prefixFor(rule, settings().customPrefix(), m_today);
    if (prefix.isNull())
        return std::optional<QString>();

    QString shown = prefix;
    if (rule == MonthlyRestart || rule == DailyRestart) {
        auto row = readRow();
        if (!row)
            return row.status();
        const QString stored = row.value().restartedUnder.trimmed();
        if (stored < prefix) {
            // A new month or day: today's notes are not consulted.
            if (Status s = sql::run(m_db, QStringLiteral("UPDATE djno SET 送货单日期 = :p, 送货单号 = 1"),
                                    {{QStringLiteral(":p"), prefix}});
                !s) {
                m_row.reset();
                return s;
            }
            m_row = CounterRow{1, prefix};
            return std::optional<QString>(prefix + sequenceText(1));
        }
        // A stored prefix later than today's (clock set back, or day rule changed to month rule)
        // stays in use until the calendar catches up.
        if (stored > prefix)
            shown = stored;
    }
    if (Status s = resetFromToday(shown); !s)
        return s;
    auto current = counter();
    if (!current)
        return current.status();
    return std::optional<QString>(shown + sequenceText(current.value()));
}

Result<std::optional<QString>> NoteNumbering::takeNumber() const
{
    auto current = counter();
    if (!current)
        return current.status();
    if (Status s = setCounter(current.value() + 1); !s)
        return s;
    return settleNext();
}

Result<NoteNumbering::Checked> NoteNumbering::check(const QString &shown) const
{
    auto current = counter();
    if (!current)
        return current.status();
    auto prefix = shownPrefix();
    if (!prefix)
        return prefix.status();
    const Split split = splitNumber(shown, prefix.value());
    const auto value = sequenceValue(split.sequence);
    if (!value)
        return Status::failure(QStringLiteral("送货单号“%1”的最后四位“%2”不是数字，送货单没有保存。")
                                   .arg(shown, split.sequence));
    Checked out;
    out.counter = current.value();
    out.sequence = split.sequence;
    out.base = split.before;
    out.number = *value == current.value() ? shown : split.before + sequenceText(current.value());
    return out;
}
