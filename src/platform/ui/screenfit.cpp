/*
 * Bounds the wanted size by the available area of the window's screen (or the primary screen) less
 * 16 × 48 pixels. The size is left as wanted when no screen is known.
 */
#include "platform/ui/screenfit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ui
{

void resizeWithinScreen(QWidget &window, const QSize &wanted)
{
    QSize size = wanted;
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 48));
    window.resize(size);
}

} // namespace ui
