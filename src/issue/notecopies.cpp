/*
 * Holds the copy rules of a delivery-note format, and collate repeats one rendered note once per
 * copy with each copy's caption. A copy's caption is its own trimmed text, otherwise the default
 * for its position, otherwise empty past the sixth.
 */
#include "issue/notecopies.h"

#include <QVariant>

namespace notecopies
{

QStringList defaultCaptions()
{
    return {QStringLiteral("第一联 存根"), QStringLiteral("第二联 客户"), QStringLiteral("第三联 回单"),
            QStringLiteral("第四联"),      QStringLiteral("第五联"),      QStringLiteral("第六联")};
}

QString Setting::caption(int index) const
{
    // With captions {"", "  "}, caption(1) trims to empty and falls back to "第二联 客户".
    const QString own = index < captions.size() ? captions[index].trimmed() : QString();
    if (!own.isEmpty())
        return own;
    const QStringList defaults = defaultCaptions();
    return index >= 0 && index < defaults.size() ? defaults[index] : QString();
}

int Setting::count() const
{
    // A stored value of 0 counts as 1 and a value of 9 counts as 6.
    return qBound(1, copies, MaxCopies);
}

QString Setting::storedCaptions() const
{
    QStringList lines;
    // Exactly count() lines are written: missing captions become empty lines and extra ones are
    // dropped, so 3 copies with {"A"} give "A\n\n".
    for (int i = 0; i < count(); ++i)
        lines << (i < captions.size() ? captions[i].trimmed() : QString());
    return lines.join(QLatin1Char('\n'));
}

Setting Setting::fromStored(const QVariant &copies, const QVariant &captions)
{
    Setting s;
    // A null value gives 1 copy; empty lines in the captions text come back as empty captions,
    // which take the defaults.
    s.copies = copies.isNull() ? 1 : qBound(1, copies.toInt(), MaxCopies);
    s.captions = captions.toString().split(QLatin1Char('\n'));
    return s;
}

RenderedDocument collate(const RenderedDocument &note, const Setting &setting)
{
    const int copies = setting.count();
    // A single copy returns the note unchanged, so its lmc items keep the template's own text.
    if (copies == 1)
        return note;
    RenderedDocument out = note;
    out.pages.clear();
    out.pages.reserve(note.pages.size() * copies);
    // Copies are in sequence, not interleaved: a 2-page note at 3 copies gives pages 1,2,1,2,1,2.
    for (int copy = 0; copy < copies; ++copy) {
        const QString caption = setting.caption(copy);
        for (const RenderedPage &page : note.pages) {
            RenderedPage p = page;
            for (PageItem &item : p.items)
                if (item.object.name == CaptionObject)
                    item.object.text = caption;
            out.pages << p;
        }
    }
    return out;
}

QString reprintMark(int printNumber)
{
    return QStringLiteral("补打 第%1次").arg(printNumber);
}

} // namespace notecopies
