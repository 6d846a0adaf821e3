#include "reportobject.h"

bool ReportObject::operator==(const ReportObject &o) const
{
    // Pictures compare by pixels: a picture saved as PNG and read back may change its pixel format.
    const bool samePicture = picture.isNull() == o.picture.isNull() &&
                             (picture.isNull() || picture.convertToFormat(QImage::Format_ARGB32) ==
                                                      o.picture.convertToFormat(QImage::Format_ARGB32));
    return kind == o.kind && name == o.name && rect == o.rect && visible == o.visible && text == o.text &&
           format == o.format && fontFamily == o.fontFamily && fontSize == o.fontSize && bold == o.bold &&
           italic == o.italic && halign == o.halign && valign == o.valign && frame == o.frame &&
           lineWidth == o.lineWidth && wordWrap == o.wordWrap && charSpacing == o.charSpacing &&
           samePicture && keepAspect == o.keepAspect && barcodeType == o.barcodeType &&
           showBarcodeText == o.showBarcodeText;
}
