#pragma once

#include "platform/core/status.h"
#include "platform/report/reporttemplate.h"

#include <QByteArray>

// Reads the XML text of a report template (UTF-8). Anything it cannot understand, from broken XML
// to an unknown version or a misspelt attribute, is refused with a Chinese message naming the place.
//
//   <report version="1">
//     <page paper="A4|A5|custom" width="241" height="140" orientation="portrait|landscape"
//           margins="left top right bottom" fit="1"/>
//     <background x="mm" y="mm" scale="1">base64 PNG</background>  (preview and designer only,
//                                                   never printed; at scale 1 it covers the page)
//     <band type="title|pageheader|header|data|footer|summary|pagefooter" height="mm" dataset="sdbst">
//       <text name x y w h font size bold italic align valign frame linewidth wrap spacing format
//             rotation="0|90|180|270" visible>static text and [expressions]</text>
//       <picture name x y w h keepaspect visible>base64 PNG</picture>
//       <barcode name x y w h type="code128|ean13|qr" showtext visible>[expression]</barcode>
//       <line name x y w h linewidth visible/>                    (from x,y to x+w,y+h)
//       <rect name x y w h linewidth visible/>
//     </band>
//   </report>
class TemplateReader
{
public:
    static Result<ReportTemplate> read(const QByteArray &bytes);
};
