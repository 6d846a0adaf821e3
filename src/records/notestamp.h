#pragma once

#include "platform/core/status.h"

#include <QString>
#include <QVariantMap>

class AppContext;

// The stamp on a note header (`版本`, `修改人员`, `修改时间`): every write of a stored note moves
// it on, so that a form that read the note can tell whether another clerk wrote it since.
namespace notestamp
{

// SET terms for an UPDATE of shd that moves the stamp on, and the values they bind.
QString setTerms();
QVariantMap binds(const AppContext &ctx);

// The stamp as stored now; -1 when the note is gone.
Result<qint64> version(const AppContext &ctx, const QString &noteNo);

// Moves the stamp of the note on, on condition that it still is `expected` (what the form read).
// Otherwise nothing is written and the failure says who changed the note and when; the caller's
// transaction is then to be rolled back. On success the stamp is `expected + 1`.
Status claim(const AppContext &ctx, const QString &noteNo, qint64 expected);

} // namespace notestamp
