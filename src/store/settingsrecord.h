#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

// The company and settings row: the first row of 销货单位 by 中文简称. Read fresh when needed,
// so a change made in the settings window shows at once.
class SettingsRecord
{
public:
    static SettingsRecord load(const QSqlDatabase &db);

    bool isValid() const { return !m_record.isEmpty(); }
    QString text(const QString &column) const;
    bool flag(const QString &column) const;
    QByteArray blob(const QString &column) const;
    const QSqlRecord &record() const { return m_record; }

    QString numberingRule() const { return text(QStringLiteral("月天格式")); }
    QString customPrefix() const { return text(QStringLiteral("自定格式")); }
    QString defaultFormat() const { return text(QStringLiteral("默认格式")); }
    // Decimals of a piece price: 2 when 小数位数 is "2", else 3.
    int priceDecimals() const
    {
        return text(QStringLiteral("小数位数")).trimmed() == QLatin1String("2") ? 2 : 3;
    }

private:
    QSqlRecord m_record;
};
