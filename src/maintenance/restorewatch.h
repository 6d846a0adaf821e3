#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>

// Notices that another computer restored a backup onto the server this program works on: the
// restore makes every table anew, so the server's identity of a table changes under the program,
// whose lists then show data that is gone. Nothing to notice on a file.
class RestoreWatch
{
public:
    explicit RestoreWatch(QSqlDatabase db) : m_db(std::move(db)) {}

    // Takes the tables as they are now as seen (at the start and after the program's own restore).
    void settle();
    // Whether the tables were made anew since settle(); settles on them when they were.
    bool restoredSince();

private:
    qint64 stamp() const;

    QSqlDatabase m_db;
    qint64 m_seen = 0;
};
