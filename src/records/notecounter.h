#pragma once

#include "platform/core/status.h"

#include <QSqlDatabase>

// The delivery-note counter in djno. The full numbering (prefixes, restarts) lives with the
// issuing code; copying a note only needs the counter moved on after it used a number.
namespace notecounter
{

// 送货单号 = 送货单号 + 1 (an empty counter counts as 0).
Status advance(const QSqlDatabase &db);

} // namespace notecounter
