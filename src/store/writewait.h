#pragma once

#include <QSqlDatabase>
#include <QtGlobal>
#include <functional>

// How a program waits for another program's write on the same database, instead of failing with
// "database is locked". The wait is long (a clerk's import or a large note on a network folder may
// hold the file for many seconds) and shown: an observer hears of it while it lasts, so the main
// window can say why the program does not answer.
//
// SQLite only waits where its busy handler is called: every connection of this program gets the
// handler of install(), and every transaction that writes takes the write lock at its start.
namespace writewait
{

// How long a statement waits for the file before the program calls it held by another program.
int limitMs();
// A shorter limit for a test that wants to see the end of the wait; 0 gives back the default.
void setLimitMs(int ms);

// Called while a wait goes on (again every half second or so, from the thread that waits, which
// may be a background thread), with the milliseconds waited so far. Empty: nobody listens. The
// observer must not touch the database.
using Observer = std::function<void(int waitedMs)>;
void setObserver(Observer observer);

// Makes connection `db` wait for a locked SQLite file up to limitMs(). Nothing on the server,
// where a statement waits for a row lock by itself.
void install(const QSqlDatabase &db);

// One step of the busy handler: `count` is SQLite's count of calls in this wait. Sleeps a little
// and returns 1 to try again, or 0 once the limit has passed. For a connection whose handler does
// more first (see BackgroundQuery).
int step(int count);

// A pause between two tries of a whole transaction that met a conflict (the server gave it up in
// a deadlock or serialization failure, or a unique key was taken a moment earlier); counted and
// shown as a wait like the others. `waitedMs` is what this action has waited already.
void pauseBeforeRetry(int attempt, qint64 waitedMs);

// What this program has waited since it started: how many waits, and the longest in milliseconds.
struct Figures {
    quint64 waits = 0;
    qint64 longestMs = 0;
};
Figures figures();

} // namespace writewait
