/*
 * Turns a ReportTemplate into the XML text of a template file. write() emits the report element
 * with its format version, then the page setup, then the background image if there is one, then
 * each band in list order; writeObject() writes each band's objects. The small helpers map enum
 * values and frame bits to the words used in the file. Attributes equal to a default-constructed
 * ReportObject or an unset page option are left out.
 */
#include "platform/report/templatewriter.h"

#include <QBuffer>
#include <QXmlStreamWriter>

namespace
{

// Uses 'g' with 10 significant digits, so trailing zeros and a bare decimal point never appear:
// 210.0 gives "210", 12.50 gives "12.5", 1/3 gives "0.3333333333".
QString num(double v)
{
    return QString::number(v, 'g', 10);
}

// Encodes the image as PNG into memory, then base64, so it can stand as the text of an XML
// element; the callers only pass images that are not null.
QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toBase64();
}

// PageFooter breaks out of the switch, so the return after it gives every path a value, including
// any value the cases do not name.
QString bandType(ReportBand::Type type)
{
    switch (type) {
    case ReportBand::Type::Title:
        return QStringLiteral("title");
    case ReportBand::Type::PageHeader:
        return QStringLiteral("pageheader");
    case ReportBand::Type::Header:
        return QStringLiteral("header");
    case ReportBand::Type::Data:
        return QStringLiteral("data");
    case ReportBand::Type::Footer:
        return QStringLiteral("footer");
    case ReportBand::Type::Summary:
        return QStringLiteral("summary");
    case ReportBand::Type::PageFooter:
        break;
    }
    return QStringLiteral("pagefooter");
}

// Rect, like any unnamed kind, reaches the return after the switch and is written as "rect".
QString element(ReportObject::Kind kind)
{
    switch (kind) {
    case ReportObject::Kind::Text:
        return QStringLiteral("text");
    case ReportObject::Kind::Picture:
        return QStringLiteral("picture");
    case ReportObject::Kind::Barcode:
        return QStringLiteral("barcode");
    case ReportObject::Kind::Line:
        return QStringLiteral("line");
    case ReportObject::Kind::Rect:
        break;
    }
    return QStringLiteral("rect");
}

// All four side bits together give "all"; otherwise the set sides are joined by spaces in the
// fixed order left, top, right, bottom, e.g. FrameBottom|FrameLeft gives "left bottom". No bits
// give an empty string, but writeObject skips NoFrame.
QString frame(int bits)
{
    if ((bits & ReportObject::FrameAll) == ReportObject::FrameAll)
        return QStringLiteral("all");
    QStringList sides;
    if (bits & ReportObject::FrameLeft)
        sides << QStringLiteral("left");
    if (bits & ReportObject::FrameTop)
        sides << QStringLiteral("top");
    if (bits & ReportObject::FrameRight)
        sides << QStringLiteral("right");
    if (bits & ReportObject::FrameBottom)
        sides << QStringLiteral("bottom");
    return sides.join(QLatin1Char(' '));
}

void writeObject(QXmlStreamWriter &xml, const ReportObject &o)
{
    // A default-constructed object is the reference: font, size and line width are written only
    // when they differ from its values.
    const ReportObject defaults;
    xml.writeStartElement(element(o.kind));
    if (!o.name.isEmpty())
        xml.writeAttribute(QStringLiteral("name"), o.name);
    xml.writeAttribute(QStringLiteral("x"), num(o.rect.x()));
    xml.writeAttribute(QStringLiteral("y"), num(o.rect.y()));
    xml.writeAttribute(QStringLiteral("w"), num(o.rect.width()));
    xml.writeAttribute(QStringLiteral("h"), num(o.rect.height()));
    // Visibility is written only when hidden, as "0".
    if (!o.visible)
        xml.writeAttribute(QStringLiteral("visible"), QStringLiteral("0"));
    const bool text = o.kind == ReportObject::Kind::Text;
    const bool barcode = o.kind == ReportObject::Kind::Barcode;
    // Font family and size apply only to text and barcode objects; other kinds never carry them.
    if (text || barcode) {
        if (o.fontFamily != defaults.fontFamily)
            xml.writeAttribute(QStringLiteral("font"), o.fontFamily);
        if (o.fontSize != defaults.fontSize)
            xml.writeAttribute(QStringLiteral("size"), num(o.fontSize));
    }
    if (text) {
        if (o.bold)
            xml.writeAttribute(QStringLiteral("bold"), QStringLiteral("1"));
        if (o.italic)
            xml.writeAttribute(QStringLiteral("italic"), QStringLiteral("1"));
        // Only center and right are written; any other horizontal alignment writes nothing.
        // Vertical alignment works the same way with top and bottom.
        if (o.halign == ReportObject::HAlign::Center)
            xml.writeAttribute(QStringLiteral("align"), QStringLiteral("center"));
        else if (o.halign == ReportObject::HAlign::Right)
            xml.writeAttribute(QStringLiteral("align"), QStringLiteral("right"));
        if (o.valign == ReportObject::VAlign::Top)
            xml.writeAttribute(QStringLiteral("valign"), QStringLiteral("top"));
        else if (o.valign == ReportObject::VAlign::Bottom)
            xml.writeAttribute(QStringLiteral("valign"), QStringLiteral("bottom"));
        if (o.frame != ReportObject::NoFrame)
            xml.writeAttribute(QStringLiteral("frame"), frame(o.frame));
        if (o.wordWrap)
            xml.writeAttribute(QStringLiteral("wrap"), QStringLiteral("1"));
        if (o.charSpacing != 0)
            xml.writeAttribute(QStringLiteral("spacing"), num(o.charSpacing));
        if (!o.format.isEmpty())
            xml.writeAttribute(QStringLiteral("format"), o.format);
        if (o.rotation != 0)
            xml.writeAttribute(QStringLiteral("rotation"), QString::number(o.rotation));
    }
    // Line width belongs to text, line and rect objects only; pictures and barcodes never get it,
    // even when it differs from the default.
    const bool lined = text || o.kind == ReportObject::Kind::Line || o.kind == ReportObject::Kind::Rect;
    if (lined && o.lineWidth != defaults.lineWidth)
        xml.writeAttribute(QStringLiteral("linewidth"), num(o.lineWidth));

    // Each case writes its remaining attributes before any character data, because
    // QXmlStreamWriter closes the start tag once text is written.
    switch (o.kind) {
    case ReportObject::Kind::Text:
        xml.writeCharacters(o.text);
        break;
    case ReportObject::Kind::Picture:
        if (!o.keepAspect)
            xml.writeAttribute(QStringLiteral("keepaspect"), QStringLiteral("0"));
        // A null picture leaves the element empty, with no base64 text.
        if (!o.picture.isNull())
            xml.writeCharacters(QString::fromLatin1(png(o.picture)));
        break;
    case ReportObject::Kind::Barcode:
        // The barcode type is always written, even at its default, and the expression text follows
        // it.
        xml.writeAttribute(QStringLiteral("type"), BarcodeEncoder::name(o.barcodeType));
        if (!o.showBarcodeText)
            xml.writeAttribute(QStringLiteral("showtext"), QStringLiteral("0"));
        xml.writeCharacters(o.text);
        break;
    case ReportObject::Kind::Line:
    case ReportObject::Kind::Rect:
        break;
    }
    xml.writeEndElement();
}

} // namespace

// Builds the whole document in memory as UTF-8, indented by two spaces; the version written is
// ReportTemplate::FormatVersion.
QByteArray TemplateWriter::write(const ReportTemplate &tpl)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("report"));
    xml.writeAttribute(QStringLiteral("version"), QString::number(ReportTemplate::FormatVersion));

    const PageSetup &page = tpl.page;
    // writeEmptyElement leaves the page element open for attributes until the next element starts,
    // so every page attribute must be written before the background or first band.
    xml.writeEmptyElement(QStringLiteral("page"));
    switch (page.paper) {
    case PageSetup::Paper::A4:
        xml.writeAttribute(QStringLiteral("paper"), QStringLiteral("A4"));
        break;
    case PageSetup::Paper::A5:
        xml.writeAttribute(QStringLiteral("paper"), QStringLiteral("A5"));
        break;
    // Width and height are written only for custom paper; A4 and A5 carry just their name.
    case PageSetup::Paper::Custom:
        xml.writeAttribute(QStringLiteral("paper"), QStringLiteral("custom"));
        xml.writeAttribute(QStringLiteral("width"), num(page.customSize.width()));
        xml.writeAttribute(QStringLiteral("height"), num(page.customSize.height()));
        break;
    }
    if (page.landscape)
        xml.writeAttribute(QStringLiteral("orientation"), QStringLiteral("landscape"));
    // The four margins go into one attribute in left, top, right, bottom order, e.g. "20 15 20
    // 15".
    xml.writeAttribute(QStringLiteral("margins"),
                       QStringLiteral("%1 %2 %3 %4")
                           .arg(num(page.margins.left()), num(page.margins.top()), num(page.margins.right()),
                                num(page.margins.bottom())));
    if (page.fitToSheet)
        xml.writeAttribute(QStringLiteral("fit"), QStringLiteral("1"));

    // The background element is written only for an image that is not null; an offset of 0 on an
    // axis and a scale of 1 are left out.
    if (!tpl.background.isNull()) {
        xml.writeStartElement(QStringLiteral("background"));
        if (tpl.backgroundOffset.x() != 0)
            xml.writeAttribute(QStringLiteral("x"), num(tpl.backgroundOffset.x()));
        if (tpl.backgroundOffset.y() != 0)
            xml.writeAttribute(QStringLiteral("y"), num(tpl.backgroundOffset.y()));
        if (tpl.backgroundScale != 1.0)
            xml.writeAttribute(QStringLiteral("scale"), num(tpl.backgroundScale));
        xml.writeCharacters(QString::fromLatin1(png(tpl.background)));
        xml.writeEndElement();
    }

    // Bands keep their list order in the file; the dataset attribute is written only when set.
    for (const ReportBand &band : tpl.bands) {
        xml.writeStartElement(QStringLiteral("band"));
        xml.writeAttribute(QStringLiteral("type"), bandType(band.type));
        xml.writeAttribute(QStringLiteral("height"), num(band.height));
        if (!band.dataset.isEmpty())
            xml.writeAttribute(QStringLiteral("dataset"), band.dataset);
        for (const ReportObject &o : band.objects)
            writeObject(xml, o);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}
