/*
 * Looks up report objects by name across the bands, and compares two templates field by field,
 * treating backgrounds as equal when they hold the same pixels.
 */
#include "platform/report/reporttemplate.h"

// Scans bands in order, and objects within each band. The first match wins when names repeat, and
// an empty name never matches.
ReportObject *ReportTemplate::find(const QString &name)
{
    if (name.isEmpty())
        return nullptr;
    for (ReportBand &band : bands)
        for (ReportObject &object : band.objects)
            if (object.name == name)
                return &object;
    return nullptr;
}

const ReportObject *ReportTemplate::find(const QString &name) const
{
    // Reuses the non-const search, which does not modify the template.
    return const_cast<ReportTemplate *>(this)->find(name);
}

bool ReportTemplate::operator==(const ReportTemplate &o) const
{
    // Backgrounds match when they share a cacheKey, when both are null, or when they have equal
    // pixels after conversion to ARGB32, so differing formats with the same pixels compare equal.
    const bool sameBackground =
        background.cacheKey() == o.background.cacheKey() ||
        (background.isNull() == o.background.isNull() &&
         (background.isNull() || background.convertToFormat(QImage::Format_ARGB32) ==
                                     o.background.convertToFormat(QImage::Format_ARGB32)));
    return page == o.page && sameBackground && backgroundOffset == o.backgroundOffset &&
           backgroundScale == o.backgroundScale && bands == o.bands;
}
