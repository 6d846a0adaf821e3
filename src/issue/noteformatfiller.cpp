/*
 * Fills a Report for one delivery-note format from a NotePrintData. fill binds the header and line
 * rows and the number barcode. For a format that fixedlayouts maps to a layout, it sets that
 * layout's texts and stops. Any other format gets the generic objects, each set only when the data
 * carries it. fillStored loads the data of a stored note by number first, and fills nothing when
 * that load fails.
 */
#include "issue/noteformatfiller.h"

#include "issue/fixedlayouts.h"
#include "issue/noteprintdata.h"
#include "platform/report/report.h"
#include "store/appcontext.h"

#include <QImage>

namespace
{

const QString OndrakFormats[] = {QStringLiteral("Ondrak格式"), QStringLiteral("Ondrak格式(不打单价)")};

void setTexts(Report &report, const fixedlayouts::ObjectTexts &texts)
{
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        report.setText(it.key(), it.value());
}

void setLogo(Report &report, const NotePrintData &data, bool picture)
{
    // With picture false, only gsbz's visibility is set from logoVisible; with picture true, the
    // image decoded from the logo bytes is placed in it.
    const QString logo = QStringLiteral("gsbz");
    if (!picture) {
        report.setVisible(logo, data.logoVisible);
        return;
    }
    report.setPicture(logo, QImage::fromData(data.logo));
}

} // namespace

NoteFormatFiller::NoteFormatFiller(const AppContext &ctx) : m_ctx(ctx) {}

void NoteFormatFiller::fill(Report &report, const QString &format, const NotePrintData &data) const
{
    report.bindRows(QStringLiteral("xhbdbst"), data.header);
    report.bindRows(QStringLiteral("sdbst"), data.lines);
    // The note number as a barcode, read back when the signed copy returns (扫码签回); the
    // pre-printed forms carry it too, and a format whose designer removed it has none.
    if (report.hasObject(QStringLiteral("shdbc")))
        report.setBarcodeText(QStringLiteral("shdbc"), data.objects.value(QStringLiteral("shdno")));

    switch (fixedlayouts::layoutFor(format)) {
    case fixedlayouts::Layout::Korvex:
        setTexts(report, fixedlayouts::korvex(data.note, data.layoutRows));
        return;
    case fixedlayouts::Layout::Lumbra:
        setTexts(report, fixedlayouts::lumbra(data.note, data.layoutRows, m_ctx.account.name));
        return;
    case fixedlayouts::Layout::Tessil:
        // The logo's visibility is set before the layout texts and its picture after them, the
        // same order the generic path keeps.
        setLogo(report, data, false);
        setTexts(report, fixedlayouts::tessil(data.note, data.company, data.layoutRows));
        setLogo(report, data, true);
        return;
    case fixedlayouts::Layout::None:
        break;
    }

    // Names the data lacks are left untouched, so those objects keep the template's own text.
    auto put = [&](const QString &name) {
        if (data.objects.contains(name))
            report.setText(name, data.objects.value(name));
    };
    setLogo(report, data, false);
    for (const char *name : {"kdr", "shr", "shdbz"})
        put(QString::fromLatin1(name));
    // memo22's format is replaced only when the data supplies a non-empty one.
    if (!data.memo22Format.isEmpty())
        report.setFormat(QStringLiteral("memo22"), data.memo22Format);
    put(QStringLiteral("gsmc"));
    // The English name goes into ywmc only for the two Ondrak formats; other formats leave ywmc as
    // designed.
    for (const QString &ondrak : OndrakFormats)
        if (format == ondrak)
            report.setText(QStringLiteral("ywmc"), data.englishName);
    for (const char *name : {"gsdz", "dhcz", "gslxr"})
        put(QString::fromLatin1(name));
    setLogo(report, data, true);
    for (const char *name : {"shrq", "shdno", "dxje"})
        put(QString::fromLatin1(name));
    // The boxes belong to templates that say so with an object "M1" (not "m1").
    if (report.hasObject(QStringLiteral("M1")))
        for (int i = 1; i <= 8; ++i)
            put(QStringLiteral("m%1").arg(i));
}

Status NoteFormatFiller::fillStored(Report &report, const QString &format, const QString &number) const
{
    const Result<NotePrintData> data = NotePrintData::storedNote(m_ctx, number);
    // When the stored note cannot be read, the report is left unfilled and the status is returned.
    if (!data)
        return data.status();
    fill(report, format, data.value());
    return Status::success();
}
