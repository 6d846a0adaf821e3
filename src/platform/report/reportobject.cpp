/*
 * Compares report objects field by field, with pictures compared by pixels, and maps a template's
 * font name to the list of faces used for printing, best first.
 */
#include "platform/report/reportobject.h"

bool ReportObject::operator==(const ReportObject &o) const
{
    // Pictures compare by pixels: a picture saved as PNG and read back may change its pixel format.
    const bool samePicture = picture.cacheKey() == o.picture.cacheKey() ||
                             (picture.isNull() == o.picture.isNull() &&
                              (picture.isNull() || picture.convertToFormat(QImage::Format_ARGB32) ==
                                                       o.picture.convertToFormat(QImage::Format_ARGB32)));
    // A field left out of this list would make two objects that differ only in that field compare
    // equal.
    return kind == o.kind && name == o.name && rect == o.rect && visible == o.visible && text == o.text &&
           format == o.format && fontFamily == o.fontFamily && fontSize == o.fontSize && bold == o.bold &&
           italic == o.italic && halign == o.halign && valign == o.valign && frame == o.frame &&
           lineWidth == o.lineWidth && wordWrap == o.wordWrap && charSpacing == o.charSpacing &&
           rotation == o.rotation && samePicture && keepAspect == o.keepAspect &&
           barcodeType == o.barcodeType && showBarcodeText == o.showBarcodeText;
}

QStringList ReportObject::printFamilies(const QString &family)
{
    static const QStringList song = {QStringLiteral("宋体"),
                                     QStringLiteral("新宋体"),
                                     QStringLiteral("仿宋"),
                                     QStringLiteral("仿宋_GB2312"),
                                     QStringLiteral("楷体"),
                                     QStringLiteral("楷体_GB2312"),
                                     QStringLiteral("SimSun"),
                                     QStringLiteral("NSimSun"),
                                     QStringLiteral("FangSong"),
                                     QStringLiteral("KaiTi"),
                                     QStringLiteral("Noto Serif CJK SC"),
                                     QStringLiteral("Noto Serif CJK"),
                                     QStringLiteral("Noto Serif SC"),
                                     QStringLiteral("Source Han Serif SC")};
    static const QStringList hei = {QStringLiteral("黑体"),
                                    QStringLiteral("微软雅黑"),
                                    QStringLiteral("幼圆"),
                                    QStringLiteral("SimHei"),
                                    QStringLiteral("Microsoft YaHei"),
                                    QStringLiteral("YouYuan"),
                                    QStringLiteral("Noto Sans CJK SC"),
                                    QStringLiteral("Noto Sans CJK"),
                                    QStringLiteral("Noto Sans SC"),
                                    QStringLiteral("Source Han Sans SC")};
    // Names are trimmed and matched without regard to case; an empty name gets the serif face.
    const QString name = family.trimmed();
    QStringList out;
    if (name.isEmpty() || song.contains(name, Qt::CaseInsensitive))
        out << songFont();
    else if (hei.contains(name, Qt::CaseInsensitive))
        out << heiFont();
    else
        out << name;
    // Both fallbacks are appended unless already present, so "SimHei" gives the sans face and then
    // the serif face, while "Arial" gives "Arial", the serif face and the sans face.
    for (const QString &fallback : {songFont(), heiFont()})
        if (!out.contains(fallback))
            out << fallback;
    return out;
}
