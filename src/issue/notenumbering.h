#pragma once

#include "platform/core/status.h"
#include "store/settingsrecord.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <optional>

class AppContext;

// Delivery-note numbers: a prefix (from today's date or a custom text) followed by a sequence of at
// least four digits, counted in the single row of djno. Runs no transaction of its own: the save
// paths call it inside theirs, and each method here writes at most the one counter row.
class NoteNumbering
{
public:
    // What the number check decided for the number shown in the header.
    struct Checked {
        QString number;   // the number the note is stored under
        QString base;     // `number` without its sequence text
        qint64 counter;   // the counter read for the check
        QString sequence; // the sequence part of the shown number (its last four characters or its
                          // digits after the current prefix)
    };

    // The settings row and the counter row are read once and then kept: one object serves one
    // save (or one numbering step), inside which nobody else changes them.
    explicit NoteNumbering(const AppContext &ctx);
    // With the settings row the caller has read already.
    NoteNumbering(const AppContext &ctx, const SettingsRecord &settings);

    // "0007", "0128", "9999", and past 9999 simply more digits ("10000").
    static QString sequenceText(qint64 n);
    // The prefix a rule gives on `today`; a null string for a rule this program does not know.
    static QString prefixFor(const QString &rule, const QString &customPrefix, const QDate &today);

    // The numbering step: restarts or resets the counter as the rule says and returns the number
    // the next note takes. No value when the rule is none of the four known ones.
    Result<std::optional<QString>> settleNext() const;
    // Takes the shown number for a stored note: counter plus one, then the numbering step.
    Result<std::optional<QString>> takeNumber() const;
    // The number check: the sequence part of `shown` follows the counter, the rest is kept.
    Result<Checked> check(const QString &shown) const;

    Result<qint64> counter() const;
    Status setCounter(qint64 value) const;

private:
    struct CounterRow {
        qint64 counter = 0;
        QString restartedUnder;
    };
    Result<CounterRow> readRow() const;
    const SettingsRecord &settings() const;
    // The prefix the numbering step shows now (the stored one while it sorts after today's).
    Result<QString> shownPrefix() const;
    // The sequence of today's highest note number made under `prefix` (the prefix followed by at
    // least four digits): the longest, and among those the greatest as text, so that 20240310000
    // counts after 2024039999. Empty when no such note is dated today.
    Result<QString> todaysHighestSequence(const QString &prefix) const;
    // Sets the counter to one past the sequence of today's highest note, when there is one.
    Status resetFromToday(const QString &prefix) const;

    QSqlDatabase m_db;
    QDate m_today;
    mutable std::optional<SettingsRecord> m_settings;
    mutable std::optional<CounterRow> m_row;
};
