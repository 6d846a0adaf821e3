/*
 * request() sets a pending flag and tries the reload at once. While the window is hidden or
 * clerkAtWork() sees activity, a repeating retry timer keeps calling tryNow() until the reload
 * runs. The filter is installed on the whole application and restarts the key clock on any key
 * press or shortcut override. It only watches and never consumes an event.
 */
#include "platform/ui/idlerefresh.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

IdleRefresh::IdleRefresh(QWidget *window, std::function<void()> reload, int quietMs)
    : QObject(window), m_window(window), m_reload(std::move(reload)), m_quietMs(quietMs),
      m_retry(new QTimer(this))
{
    // A quarter of the quiet period, but at least 100 ms; the default of 2000 ms gives a retry
    // every 500 ms.
    m_retry->setInterval(qMax(100, quietMs / 4));
    connect(m_retry, &QTimer::timeout, this, &IdleRefresh::tryNow);
    qApp->installEventFilter(this);
}

void IdleRefresh::request()
{
    m_pending = true;
    tryNow();
}

bool IdleRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        m_sinceKey.start();
    return QObject::eventFilter(watched, event);
}

bool IdleRefresh::clerkAtWork() const
{
    // The clock is invalid until the first key press, so before that keys never hold the reload
    // back.
    if (m_sinceKey.isValid() && m_sinceKey.elapsed() < m_quietMs)
        return true;
    // A window that is itself modal is not waiting for anything; a dialog above it is.
    if (const QWidget *modal = QApplication::activeModalWidget(); modal && modal != m_window->window())
        return true;
    if (QApplication::activePopupWidget())
        return true;
    // A cell editor is a child of its view's viewport, and has the focus while it is open.
    for (const QWidget *w = QApplication::focusWidget(); w && w != m_window; w = w->parentWidget())
        if (const auto *view = qobject_cast<const QAbstractItemView *>(
                w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr);
            view && w->parentWidget() == view->viewport())
            return true;
    return false;
}

void IdleRefresh::tryNow()
{
    // m_window is a QPointer, so once the window is deleted, requests do nothing.
    if (!m_pending || !m_window)
        return;
    if (!m_window->isVisible() || clerkAtWork()) {
        if (!m_retry->isActive())
            m_retry->start();
        return;
    }
    m_retry->stop();
    // The flag is cleared before reloading, so a request made during the reload stays pending.
    m_pending = false;
    m_reload();
}
