#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <functional>

class QTimer;
class QWidget;

// Reads a window's list again when asked (another clerk changed its rows), but only while the clerk
// is not at work in it: never while a cell editor is open in the window or a dialog of the program
// is up, and not within `quietMs` of a key pressed anywhere in the program. A request made then is
// kept and runs once that is over; a hidden window waits until it is shown.
class IdleRefresh : public QObject
{
    Q_OBJECT
public:
    IdleRefresh(QWidget *window, std::function<void()> reload, int quietMs = 2000);

    void request();
    bool pending() const { return m_pending; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool clerkAtWork() const;
    void tryNow();

    QPointer<QWidget> m_window;
    std::function<void()> m_reload;
    int m_quietMs;
    QElapsedTimer m_sinceKey;
    bool m_pending = false;
    QTimer *m_retry;
};
