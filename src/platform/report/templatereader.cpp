/*
 * Parses a report template's XML into a ReportTemplate, refusing anything it does not recognise.
 * Reader walks the document top-down, from run through readPage, readBand, readObject and
 * readTextAttributes. Each of these checks its element's attributes against an allowed set and
 * converts values through number, signedNumber and flag. Every problem goes through fail, which
 * throws a Failure carrying the current XML line. TemplateReader::read catches it and returns a
 * failed Status, so a half-built template is never returned.
 */
#include "platform/report/templatereader.h"

#include <QBuffer>
#include <QSet>
#include <QXmlStreamReader>
#include <cmath>

namespace
{

// %1 is the XML line number and %2 the specific problem.
const QString Message = QStringLiteral("报表模板有误（第%1行）：%2");

// Thrown by fail to unwind out of nested parsing; it carries the finished message.
struct Failure {
    QString text;
};

class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_xml(bytes) {}

    // Expects a report root whose version equals FormatVersion, then reads page, background and
    // band children in any order. page may appear at most once and is left at its defaults when
    // absent.
    ReportTemplate run()
    {
        // There is no start element at all: a parse error is reported as such, and otherwise the
        // input is refused as not a template.
        if (!m_xml.readNextStartElement()) {
            if (m_xml.hasError())
                xmlFailure();
            fail(QStringLiteral("不是报表模板"));
        }
        if (m_xml.name() != QLatin1String("report"))
            fail(QStringLiteral("不是报表模板（根元素应为 report，实为 %1）").arg(m_xml.name().toString()));
        const auto attrs = m_xml.attributes();
        // version is the only attribute the root may carry.
        check(attrs, {QStringLiteral("version")});
        const QString version = attrs.value(QLatin1String("version")).toString();
        if (version.isEmpty())
            fail(QStringLiteral("缺少模板版本号"));
        // The version is compared as text, so "1.0" or " 1" is refused although equal in value.
        if (version != QString::number(ReportTemplate::FormatVersion))
            fail(QStringLiteral("模板版本“%1”不受支持，本程序只能读取版本 %2")
                     .arg(version)
                     .arg(ReportTemplate::FormatVersion));

        ReportTemplate tpl;
        bool pageSeen = false;
        while (m_xml.readNextStartElement()) {
            const auto n = m_xml.name();
            if (n == QLatin1String("page")) {
                if (pageSeen)
                    fail(QStringLiteral("page 只能出现一次"));
                pageSeen = true;
                tpl.page = readPage();
            } else if (n == QLatin1String("background")) {
                // The offset may be negative. The scale must be above zero and defaults to 1.
                const auto attrs = m_xml.attributes();
                check(attrs, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("scale")});
                tpl.backgroundOffset = QPointF(signedNumber(attrs, QStringLiteral("x")),
                                               signedNumber(attrs, QStringLiteral("y")));
                tpl.backgroundScale = number(attrs, QStringLiteral("scale"), 1.0, true);
                tpl.background = readImage(QStringLiteral("背景图片"));
            } else if (n == QLatin1String("band")) {
                tpl.bands << readBand();
            } else {
                unknownElement();
            }
        }
        // readNextStartElement stops on an error as well as at the root's end, so the error is
        // checked for here.
        if (m_xml.hasError())
            xmlFailure();
        return tpl;
    }

private:
    // The line number is taken at the moment fail runs, so it points near the element that caused
    // the failure.
    [[noreturn]] void fail(const QString &what) { throw Failure{Message.arg(m_xml.lineNumber()).arg(what)}; }

    [[noreturn]] void xmlFailure()
    {
        // Truncated input gets its own short message; other errors add the column and Qt's error
        // text.
        if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
            fail(QStringLiteral("内容不完整"));
        fail(QStringLiteral("XML 格式错误，第%1列：%2").arg(m_xml.columnNumber()).arg(m_xml.errorString()));
    }

    [[noreturn]] void unknownElement() { fail(QStringLiteral("未知的元素 %1").arg(m_xml.name().toString())); }

    // Any attribute outside the allowed set fails, naming the element and the attribute. Names are
    // compared with case.
    void check(const QXmlStreamAttributes &attrs, const QSet<QString> &allowed)
    {
        for (const QXmlStreamAttribute &a : attrs)
            if (!allowed.contains(a.name().toString()))
                fail(QStringLiteral("元素 %1 没有属性 %2").arg(m_xml.name().toString(), a.name().toString()));
    }

    // An absent key returns the fallback without validating it. A present value must parse as a
    // finite number. With positive, zero is refused too; otherwise only negatives are: "0" passes
    // for x but fails for scale.
    double number(const QXmlStreamAttributes &attrs, const QString &key, double fallback,
                  bool positive = false)
    {
        if (!attrs.hasAttribute(key))
            return fallback;
        bool ok = false;
        const double v = attrs.value(key).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("属性 %1 应为数字，实为“%2”").arg(key, attrs.value(key).toString()));
        if (positive ? v <= 0 : v < 0)
            fail(QStringLiteral("属性 %1 不能是 %2").arg(key, attrs.value(key).toString()));
        return v;
    }

    // The background may lie left of or above the page: a scan's edge is often cut off.
    double signedNumber(const QXmlStreamAttributes &attrs, const QString &key)
    {
        // Like number, but negatives are allowed and an absent key gives 0.
        if (!attrs.hasAttribute(key))
            return 0;
        bool ok = false;
        const double v = attrs.value(key).toDouble(&ok);
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("属性 %1 应为数字，实为“%2”").arg(key, attrs.value(key).toString()));
        return v;
    }

    // Accepts 1, 0, true or false after trimming and lower-casing, so " TRUE " is true and "yes"
    // fails. The error message shows the lower-cased value.
    bool flag(const QXmlStreamAttributes &attrs, const QString &key, bool fallback)
    {
        if (!attrs.hasAttribute(key))
            return fallback;
        const QString v = attrs.value(key).toString().trimmed().toLower();
        if (v == QLatin1String("1") || v == QLatin1String("true"))
            return true;
        if (v == QLatin1String("0") || v == QLatin1String("false"))
            return false;
        fail(QStringLiteral("属性 %1 应为 1 或 0，实为“%2”").arg(key, v));
    }

    // Reads only the page element's attributes.
    PageSetup readPage()
    {
        const auto attrs = m_xml.attributes();
        check(attrs, {QStringLiteral("paper"), QStringLiteral("width"), QStringLiteral("height"),
                      QStringLiteral("orientation"), QStringLiteral("margins"), QStringLiteral("fit")});
        PageSetup page;
        // The paper name is matched without regard to case and defaults to A4. custom needs both
        // width and height, in millimetres, each above zero.
        const QString paper = attrs.value(QLatin1String("paper")).toString().toLower();
        if (paper.isEmpty() || paper == QLatin1String("a4")) {
            page.paper = PageSetup::Paper::A4;
        } else if (paper == QLatin1String("a5")) {
            page.paper = PageSetup::Paper::A5;
        } else if (paper == QLatin1String("custom")) {
            page.paper = PageSetup::Paper::Custom;
            if (!attrs.hasAttribute(QLatin1String("width")) || !attrs.hasAttribute(QLatin1String("height")))
                fail(QStringLiteral("自定义纸张须给出 width 和 height（毫米）"));
            page.customSize = QSizeF(number(attrs, QStringLiteral("width"), 0, true),
                                     number(attrs, QStringLiteral("height"), 0, true));
        } else {
            fail(QStringLiteral("未知的纸张“%1”（可用 A4、A5、custom）").arg(paper));
        }
        const QString orientation = attrs.value(QLatin1String("orientation")).toString();
        // The orientation is matched with case, so "Landscape" fails; an absent orientation means
        // portrait.
        if (orientation == QLatin1String("landscape"))
            page.landscape = true;
        else if (!orientation.isEmpty() && orientation != QLatin1String("portrait"))
            fail(QStringLiteral("未知的方向“%1”（可用 portrait、landscape）").arg(orientation));
        if (attrs.hasAttribute(QLatin1String("margins"))) {
            // Parsing stops at the first part that is not a non-negative number. So "10 -1 10 10"
            // yields one value and "10 10 10" yields three, and any count other than four fails.
            const QStringList parts =
                attrs.value(QLatin1String("margins")).toString().simplified().split(' ');
            QList<double> m;
            for (const QString &part : parts) {
                bool ok = false;
                const double v = part.toDouble(&ok);
                if (!ok || v < 0)
                    break;
                m << v;
            }
            if (m.size() != 4)
                fail(QStringLiteral("margins 应为四个非负数字：左 上 右 下"));
            // The four values are taken in the order left, top, right, bottom.
            page.margins = QMarginsF(m[0], m[1], m[2], m[3]);
        }
        page.fitToSheet = flag(attrs, QStringLiteral("fit"), false);
        // The margins are checked against page.size(), which is read after the paper, orientation
        // and custom size are set. For example, on a page 148 mm wide, a left margin of 80 plus a
        // right margin of 70 makes 150 and fails.
        const QSizeF size = page.size();
        if (page.margins.left() + page.margins.right() >= size.width() ||
            page.margins.top() + page.margins.bottom() >= size.height())
            fail(QStringLiteral("页边距超出了纸张"));
        // Moves to the end of page so that the caller's loop carries on with the next sibling.
        m_xml.skipCurrentElement();
        return page;
    }

    QImage readImage(const QString &what)
    {
        // The element's text is base64. Empty text yields a null image rather than an error, but
        // data that cannot be loaded as an image fails with `what` in the message.
        const QByteArray data = QByteArray::fromBase64(m_xml.readElementText().trimmed().toLatin1());
        if (data.isEmpty())
            return {};
        QImage image;
        if (!image.loadFromData(data))
            fail(QStringLiteral("%1无法读取").arg(what));
        return image;
    }

    ReportBand readBand()
    {
        // Type names are matched with case. A missing type reads as the empty string and fails as
        // unknown.
        static const QHash<QString, ReportBand::Type> types = {
            {QStringLiteral("title"), ReportBand::Type::Title},
            {QStringLiteral("pageheader"), ReportBand::Type::PageHeader},
            {QStringLiteral("header"), ReportBand::Type::Header},
            {QStringLiteral("data"), ReportBand::Type::Data},
            {QStringLiteral("footer"), ReportBand::Type::Footer},
            {QStringLiteral("summary"), ReportBand::Type::Summary},
            {QStringLiteral("pagefooter"), ReportBand::Type::PageFooter}};
        const auto attrs = m_xml.attributes();
        check(attrs, {QStringLiteral("type"), QStringLiteral("height"), QStringLiteral("dataset")});
        ReportBand band;
        const QString type = attrs.value(QLatin1String("type")).toString();
        if (!types.contains(type))
            fail(QStringLiteral("未知的区域类型“%1”").arg(type));
        band.type = types.value(type);
        if (!attrs.hasAttribute(QLatin1String("height")))
            fail(QStringLiteral("区域缺少高度 height"));
        // height is required and must not be negative; zero is allowed.
        band.height = number(attrs, QStringLiteral("height"), 0);
        band.dataset = attrs.value(QLatin1String("dataset")).toString().trimmed();
        // Only data bands bind a dataset: a data band without one fails, and so does any other
        // band with one.
        if (band.type == ReportBand::Type::Data && band.dataset.isEmpty())
            fail(QStringLiteral("数据区域须指定数据集 dataset"));
        if (band.type != ReportBand::Type::Data && !band.dataset.isEmpty())
            fail(QStringLiteral("只有数据区域才有数据集"));
        // Each child element is read as an object; unknown element names fail in readObject.
        while (m_xml.readNextStartElement())
            band.objects << readObject();
        return band;
    }

    ReportObject readObject()
    {
        static const QHash<QString, ReportObject::Kind> kinds = {
            {QStringLiteral("text"), ReportObject::Kind::Text},
            {QStringLiteral("picture"), ReportObject::Kind::Picture},
            {QStringLiteral("barcode"), ReportObject::Kind::Barcode},
            {QStringLiteral("line"), ReportObject::Kind::Line},
            {QStringLiteral("rect"), ReportObject::Kind::Rect}};
        const QString element = m_xml.name().toString();
        if (!kinds.contains(element))
            unknownElement();
        ReportObject o;
        o.kind = kinds.value(element);
        const auto attrs = m_xml.attributes();

        // These attributes are shared by every kind and are extended per kind below. Anything else
        // fails in check, e.g. keepaspect on a line.
        QSet<QString> allowed = {QStringLiteral("name"), QStringLiteral("x"), QStringLiteral("y"),
                                 QStringLiteral("w"),    QStringLiteral("h"), QStringLiteral("visible")};
        switch (o.kind) {
        case ReportObject::Kind::Text:
            allowed += {QStringLiteral("font"),    QStringLiteral("size"),      QStringLiteral("bold"),
                        QStringLiteral("italic"),  QStringLiteral("align"),     QStringLiteral("valign"),
                        QStringLiteral("frame"),   QStringLiteral("linewidth"), QStringLiteral("wrap"),
                        QStringLiteral("spacing"), QStringLiteral("format"),    QStringLiteral("rotation")};
            break;
        case ReportObject::Kind::Picture:
            allowed += {QStringLiteral("keepaspect")};
            break;
        case ReportObject::Kind::Barcode:
            allowed += {QStringLiteral("type"), QStringLiteral("showtext"), QStringLiteral("font"),
                        QStringLiteral("size")};
            break;
        case ReportObject::Kind::Line:
        case ReportObject::Kind::Rect:
            allowed += {QStringLiteral("linewidth")};
            break;
        }
        check(attrs, allowed);

        o.name = attrs.value(QLatin1String("name")).toString().trimmed();
        // Position and size are non-negative, and each is 0 when absent.
        o.rect = QRectF(number(attrs, QStringLiteral("x"), 0), number(attrs, QStringLiteral("y"), 0),
                        number(attrs, QStringLiteral("w"), 0), number(attrs, QStringLiteral("h"), 0));
        o.visible = flag(attrs, QStringLiteral("visible"), true);
        // linewidth and size keep the object's own defaults when absent, and size must be above
        // zero.
        o.lineWidth = number(attrs, QStringLiteral("linewidth"), o.lineWidth);
        if (attrs.hasAttribute(QLatin1String("font")))
            o.fontFamily = attrs.value(QLatin1String("font")).toString();
        o.fontSize = number(attrs, QStringLiteral("size"), o.fontSize, true);

        switch (o.kind) {
        case ReportObject::Kind::Text:
            readTextAttributes(attrs, o);
            // Text content keeps its whitespace, while barcode content is trimmed.
            o.text = m_xml.readElementText();
            break;
        case ReportObject::Kind::Picture:
            // keepaspect defaults to on, and the picture comes from the element's base64 content.
            o.keepAspect = flag(attrs, QStringLiteral("keepaspect"), true);
            o.picture = readImage(QStringLiteral("图片 %1 ").arg(o.name));
            break;
        case ReportObject::Kind::Barcode: {
            // BarcodeEncoder resolves the type name; a name it does not resolve, including a
            // missing one, fails.
            const auto type = BarcodeEncoder::typeFromName(attrs.value(QLatin1String("type")).toString());
            if (!type)
                fail(QStringLiteral("未知的条码类型“%1”（可用 code128、ean13、qr）")
                         .arg(attrs.value(QLatin1String("type")).toString()));
            o.barcodeType = *type;
            o.showBarcodeText = flag(attrs, QStringLiteral("showtext"), true);
            o.text = m_xml.readElementText().trimmed();
            break;
        }
        case ReportObject::Kind::Line:
        case ReportObject::Kind::Rect:
            // Lines and rectangles carry no content, so the rest of the element is skipped.
            m_xml.skipCurrentElement();
            break;
        }
        // Catches errors raised while the element's text was read, such as a child element inside
        // a text object.
        if (m_xml.hasError())
            xmlFailure();
        return o;
    }

    void readTextAttributes(const QXmlStreamAttributes &attrs, ReportObject &o)
    {
        o.bold = flag(attrs, QStringLiteral("bold"), false);
        o.italic = flag(attrs, QStringLiteral("italic"), false);
        o.wordWrap = flag(attrs, QStringLiteral("wrap"), false);
        o.charSpacing = number(attrs, QStringLiteral("spacing"), 0);
        o.format = attrs.value(QLatin1String("format")).toString();
        // The rotation must be exactly 0, 90, 180 or 270. "90.0" passes as 90, and "45" fails.
        const double rotation = number(attrs, QStringLiteral("rotation"), 0);
        if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270)
            fail(QStringLiteral("旋转角度只能是 0、90、180 或 270，实为“%1”").arg(rotation));
        o.rotation = int(rotation);

        const QString align = attrs.value(QLatin1String("align")).toString();
        // align defaults to left and valign to middle, and both are matched with case.
        if (align.isEmpty() || align == QLatin1String("left"))
            o.halign = ReportObject::HAlign::Left;
        else if (align == QLatin1String("center"))
            o.halign = ReportObject::HAlign::Center;
        else if (align == QLatin1String("right"))
            o.halign = ReportObject::HAlign::Right;
        else
            fail(QStringLiteral("未知的对齐方式“%1”（可用 left、center、right）").arg(align));

        const QString valign = attrs.value(QLatin1String("valign")).toString();
        if (valign.isEmpty() || valign == QLatin1String("middle"))
            o.valign = ReportObject::VAlign::Middle;
        else if (valign == QLatin1String("top"))
            o.valign = ReportObject::VAlign::Top;
        else if (valign == QLatin1String("bottom"))
            o.valign = ReportObject::VAlign::Bottom;
        else
            fail(QStringLiteral("未知的垂直对齐方式“%1”（可用 top、middle、bottom）").arg(valign));

        // Sides are separated by spaces and OR'd into o.frame. Repeats do no harm, and unknown
        // words fail.
        const QStringList sides = attrs.value(QLatin1String("frame"))
                                      .toString()
                                      .simplified()
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &side : sides) {
            if (side == QLatin1String("all"))
                o.frame |= ReportObject::FrameAll;
            else if (side == QLatin1String("left"))
                o.frame |= ReportObject::FrameLeft;
            else if (side == QLatin1String("top"))
                o.frame |= ReportObject::FrameTop;
            else if (side == QLatin1String("right"))
                o.frame |= ReportObject::FrameRight;
            else if (side == QLatin1String("bottom"))
                o.frame |= ReportObject::FrameBottom;
            else
                fail(QStringLiteral("未知的边框“%1”（可用 all、left、top、right、bottom）").arg(side));
        }
    }

    // The reader runs over the whole byte array, forward and only once.
    QXmlStreamReader m_xml;
};

} // namespace

// Empty or whitespace-only input is refused before parsing. A Failure thrown during parsing
// becomes a failed Status with its message.
Result<ReportTemplate> TemplateReader::read(const QByteArray &bytes)
{
    if (bytes.trimmed().isEmpty())
        return Status::failure(QStringLiteral("报表模板是空的"));
    try {
        return Reader(bytes).run();
    } catch (const Failure &f) {
        return Status::failure(f.text);
    }
}
