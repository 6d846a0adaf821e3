#pragma once

class QObject;

namespace ui
{

// Stops every child's signals from reaching `owner`. A window calls it from its destructor: the
// base class deletes the children after the window's own members are gone, and a box losing the
// focus then still emits editingFinished into the half-destroyed window.
void detachChildren(QObject &owner);

} // namespace ui
