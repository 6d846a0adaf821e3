#pragma once

class QSize;
class QWidget;

namespace ui
{

// Resizes a top-level window to `wanted`, made smaller where the screen's free area (less room
// for the title bar and frame) is smaller: on a 1366 × 768 laptop with a task bar the whole
// window, its buttons at the bottom and right, stays on the screen.
void resizeWithinScreen(QWidget &window, const QSize &wanted);

} // namespace ui
