#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

struct sqlite3;

// Copies of whole SQLite databases through SQLite's online backup, and the checks that tell a
// usable copy of our database from anything else. Nothing here knows about windows.
namespace sqlitecopy
{

// Reports how far a copy is, in 64 KiB chunks copied, then one more after the check and one more
// after the rename: a file of n bytes ends at n / 65536 + 2. The value only grows.
using Progress = std::function<void(int value)>;

// The native connection behind a Qt SQLite connection; null when there is none.
sqlite3 *handleOf(const QSqlDatabase &db);

// A read-only native connection on a file, closed with the object.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    sqlite3 *handle() const { return m_handle; }
    const QString &error() const { return m_error; }

private:
    sqlite3 *m_handle = nullptr;
    QString m_error;
};

// Schema version recorded in the database on `handle`; 0 when it has none of our schema.
int schemaVersion(sqlite3 *handle);

// Checks that `path` is a sound database of this program that it can read: an SQLite file that
// passes the integrity check, has our tables and a schema version from 1 to `knownVersion`.
// Gives the file's schema version.
Result<int> checkOurDatabase(const QString &path, int knownVersion);

// Copies the database on `source` to `target`: written to a temporary file in the target's folder,
// checked (SQLite's quick check and `expectedVersion`), then renamed over `target`. On any failure the
// temporary file is removed and `target` is left as it was. `vfs` names the SQLite file layer to
// write through; null for the normal one.
Status copyChecked(sqlite3 *source, const QString &target, int expectedVersion, const Progress &progress = {},
                   const char *vfs = nullptr);

// Replaces `target` by `from` with a plain file copy through a temporary file and a rename; for
// files nobody has open.
Status replaceFile(const QString &from, const QString &target);

} // namespace sqlitecopy
