#include "store/writewait.h"

#include "platform/sql/nativehandle.h"
#include <QElapsedTimer>
#include <QMutex>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QThread>
#include <QVariant>
#include <atomic>
#include <sqlite3.h>

namespace writewait
{

namespace
{

constexpr int DefaultLimitMs = 60000;
// Below this a wait is not worth a word in the status bar.
constexpr qint64 ShownAfterMs = 300;
constexpr qint64 ShownEveryMs = 500;

std::atomic<int> g_limitMs{DefaultLimitMs};
std::atomic<quint64> g_waits{0};
std::atomic<qint64> g_longestMs{0};

QMutex g_observerMutex;
Observer g_observer;

// A connection is used by one thread at a time and a busy handler runs inside its statement, so
// the wait going on in a thread is the only one of that thread.
thread_local QElapsedTimer t_wait;
thread_local qint64 t_lastShownMs = 0;

void noteLongest(qint64 ms)
{
    qint64 seen = g_longestMs.load();
    while (ms > seen && !g_longestMs.compare_exchange_weak(seen, ms)) {
    }
}

void tell(qint64 waitedMs)
{
    if (waitedMs < ShownAfterMs || waitedMs - t_lastShownMs < ShownEveryMs)
        return;
    t_lastShownMs = waitedMs;
    Observer observer;
    {
        QMutexLocker lock(&g_observerMutex);
        observer = g_observer;
    }
    if (observer)
        observer(static_cast<int>(waitedMs));
}

int busyHandler(void *, int count)
{
    return step(count);
}

} // namespace

int limitMs()
{
    return g_limitMs.load();
}

void setLimitMs(int ms)
{
    g_limitMs.store(ms > 0 ? ms : DefaultLimitMs);
}

void setObserver(Observer observer)
{
    QMutexLocker lock(&g_observerMutex);
    g_observer = std::move(observer);
}

void install(const QSqlDatabase &db)
{
    if (sqlite3 *handle = nativehandle::sqlite(db))
        sqlite3_busy_handler(handle, busyHandler, nullptr);
}

int step(int count)
{
    if (count == 0) {
        t_wait.start();
        t_lastShownMs = 0;
        ++g_waits;
    }
    const qint64 waited = t_wait.isValid() ? t_wait.elapsed() : 0;
    noteLongest(waited);
    if (waited >= g_limitMs.load())
        return 0;
    tell(waited);
    // Short steps first, so that the usual short wait ends as soon as the other commit does; then
    // longer ones, with some spread so that waiting programs do not all knock at once.
    const int ms = count < 10 ? 1 + count : 10 + QRandomGenerator::global()->bounded(20);
    sqlite3_sleep(ms);
    noteLongest(t_wait.elapsed());
    return 1;
}

void pauseBeforeRetry(int attempt, qint64 waitedMs)
{
    if (attempt == 1) {
        ++g_waits;
        t_lastShownMs = 0;
    }
    const int ms = qMin(10 * attempt, 200) + static_cast<int>(QRandomGenerator::global()->bounded(30));
    QThread::msleep(ms);
    noteLongest(waitedMs + ms);
    tell(waitedMs + ms);
}

Figures figures()
{
    return {g_waits.load(), g_longestMs.load()};
}

} // namespace writewait
