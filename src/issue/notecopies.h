#pragma once

#include "platform/report/renderedpage.h"

#include <QString>
#include <QStringList>

// The copies a delivery-note format prints of each note (份数, 1 to 6, as on a multi-part form:
// 存根, 客户, 回单), each with its caption in the text object `lmc`, and the reprint mark in the
// text object `bdbj`. Every copy comes from one rendering of the note.
namespace notecopies
{

constexpr int MaxCopies = 6;
inline const QString CaptionObject = QStringLiteral("lmc");
inline const QString MarkObject = QStringLiteral("bdbj");

struct Setting {
    int copies = 1;
    QStringList captions; // one per copy; an empty one takes the default

    // The caption of copy `index` (0-based), with the default where none is set.
    QString caption(int index) const;
    // Copies held to 1..MaxCopies.
    int count() const;
    // 联名称 as stored: one caption per line.
    QString storedCaptions() const;
    static Setting fromStored(const QVariant &copies, const QVariant &captions);
};

// "第一联 存根", "第二联 客户", "第三联 回单", then "第四联" to "第六联".
QStringList defaultCaptions();

// The note's pages once per copy, copy after copy, each copy's `lmc` items carrying its caption.
// A single copy prints no caption: a factory printing on a multi-part form sees no change.
RenderedDocument collate(const RenderedDocument &note, const Setting &setting);

// "补打 第2次" for the second print of a note, and so on.
QString reprintMark(int printNumber);

} // namespace notecopies
