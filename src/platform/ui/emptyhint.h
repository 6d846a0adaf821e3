#pragma once

#include <QString>
#include <functional>

class QAbstractItemView;

namespace ui
{

// While `view` has no rows, its viewport shows what to do to fill it, in grey in the middle. The
// text is asked for at each painting, so it can follow the state of the window ("choose a
// customer first", "add a line"); an empty text shows nothing.
void setEmptyHint(QAbstractItemView &view, std::function<QString()> text);
inline void setEmptyHint(QAbstractItemView &view, const QString &text)
{
    setEmptyHint(view, [text] { return text; });
}

// The hint `view` shows now; empty while it has rows or no hint.
QString emptyHint(const QAbstractItemView &view);

} // namespace ui
