#pragma once

#include "platform/core/status.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

// What a clerk's program run holds in shared tables: the pickers' scratch rows (xzcp, xzjhcp) and
// the ticks of ClerkTicks (xzbj), all marked with AppContext::session.
namespace clerkscratch
{

// The time a scratch row or tick is stamped with, as the database keeps date-and-time texts.
QString stamp(const QDateTime &at = QDateTime::currentDateTime());
// The end of a run: its scratch rows and ticks go.
Status endSession(const QSqlDatabase &db, const QString &session);
// What runs that ended without endSession() (a crash, a lost connection) left behind: rows stamped
// before `before`. A run still working keeps its picks, as it refills its lists at every use.
Status removeStale(const QSqlDatabase &db, const QDateTime &before);

} // namespace clerkscratch
