#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The layouts made for pre-printed forms: a fixed number of line rows whose texts the program
// writes object by object. Everything here is plain text in, object texts out.
namespace fixedlayouts
{

enum class Layout { None, Korvex, Lumbra, Tessil };

// Which fixed layout a format name stands for (None for ordinary templates).
Layout layoutFor(const QString &formatName);

// The note as the layouts read it: from the entry tab's header (a new note) or from the stored row.
struct Note {
    bool stored = false;
    QString number;
    QString dateText; // yyyy年MM月dd日
    QString customer;
    QString address;
    QString remark;
    QString contact;
    QString phone;
    QString orderNumber;
    QString capitals;
    QString salesman;
    QString other1;
    QString other2;
    double total = 0;
};

struct Company {
    QString name;
    QString address;
    QString phoneFax; // the dhcz text
    QString website;
    QString contact;
};

// Object texts to write; an object named here but absent from the template is skipped by the caller.
using ObjectTexts = QMap<QString, QString>;

ObjectTexts korvex(const Note &note, const QList<QVariantMap> &lines);
ObjectTexts lumbra(const Note &note, const QList<QVariantMap> &lines, const QString &loggedInUser);
ObjectTexts tessil(const Note &note, const Company &company, const QList<QVariantMap> &lines);

// Digit boxes m1..m8 of an amount: hundred-thousands down to cents as capital numerals, "零" to
// the left of the first digit. Empty for amounts that do not fit (1,000,000 and more) or are negative.
QStringList digitBoxes(double amount);

// Texts of single values as the rows print them.
QString plainNumber(const QVariant &value);   // 2 → "2", 2.5 → "2.5"
QString twoDecimals(const QVariant &value);   // "0.00"
QString amountNoPoint(const QVariant &value); // 123.4 → "12340", at most nine characters

} // namespace fixedlayouts
