#pragma once

#include "platform/core/status.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Writes the settings record (the first row of 销货单位 by 中文简称) for the settings windows.
// Every save is one transaction: on failure the stored settings stay as they were.
class SettingsStore
{
public:
    explicit SettingsStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // The four numbering rules, in the order of the settings windows' radio groups.
    static const QStringList &numberingRules();
    // What the numbering keeps in djno.送货单日期 right after `rule` is chosen on `today`:
    // yyyyMM for the month rules, yyyyMMdd for the day rule, empty for the custom prefix.
    static QString periodKeyFor(const QString &rule, const QDate &today);
    // The columns a settings window writes; a save naming any other column is refused.
    static const QStringList &writableColumns();

    // Writes `changes` (column -> value) into the settings record. When they choose a numbering
    // rule (月天格式), the period key of that rule on `today` is written in the same transaction.
    Status save(const QVariantMap &changes, const QDate &today) const;
    // As save(), and the period key is written whatever the rule, as the system settings window's
    // confirm button does: `rule` is stored even when it did not change.
    Status saveWithPeriodKey(QVariantMap changes, const QString &rule, const QDate &today) const;

private:
    Status write(const QVariantMap &changes, const QString *periodKey) const;

    QSqlDatabase m_db;
};
