#pragma once

#include "issue/fixedlayouts.h"
#include "issue/noteprinter.h"
#include "platform/core/status.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class AppContext;
class SettingsRecord;

// What the program hands to a delivery-note template, as plain values: the rows of the datasets
// `xhbdbst` (note header) and `sdbst` (note lines), the texts of the named objects of an ordinary
// note template, the display format of `memo22`, the logo, and the note and rows as the fixed
// layouts read them. Whichever report engine prints fills its template from this alone; nothing
// here knows about templates or printing.
class NotePrintData
{
public:
    // A new note from the entry tab (print source "z"), read inside the save while its working
    // lines still hold the quantities and its customer row the received and owed amounts. A direct
    // print leaves out `gslxr` and the digit boxes.
    // `settings`: the settings row the save has read already (read here when null).
    static Result<NotePrintData> newNote(const AppContext &ctx, const NotePrintJob &job,
                                         const SettingsRecord *settings = nullptr);
    // A stored note from the records list (print source "s").
    static Result<NotePrintData> storedNote(const AppContext &ctx, const QString &number);

    QString source;                 // "z" or "s"
    QList<QVariantMap> header;      // xhbdbst: the note's header row
    QList<QVariantMap> lines;       // sdbst: the note's lines in id order
    QMap<QString, QString> objects; // object name -> text
    QString memo22Format;           // "%2.3n" and so on; empty keeps the template's format
    bool logoVisible = false;       // gsbz
    QByteArray logo;                // gsbz picture (company logo)
    fixedlayouts::Company company;  // the company block of the Tessil layout
    QString englishName;            // ywmc of the Ondrak formats

    fixedlayouts::Note note; // the note as the fixed layouts print it
    // The lines the fixed layouts print: a new note previewed from the format dialog prints lines
    // with only loose pieces too; otherwise the same as `lines`.
    QList<QVariantMap> layoutRows;

private:
    void fillCompany(const AppContext &ctx, const SettingsRecord &settings, bool withContact);
    void fillDigitBoxes(double amount);
};
