#pragma once

#include "platform/core/status.h"

#include <QString>

class AppContext;
class SettingsRecord;

// How often a stored note went to paper (`shd`.`打印次数`, with `打印时间` the last time), and the
// mark that tells a reprint from the first print. Counting a print is no change of the note: its
// stamp stays, so a clerk modifying it meanwhile is not refused.
namespace noteprintlog
{

// The note's print count; -1 when there is no such note.
Result<int> count(const AppContext &ctx, const QString &number);

// Counts one more print of the note now, inside the caller's transaction when there is one, and
// returns the count that includes it.
Result<int> record(const AppContext &ctx, const QString &number);
// The same in a transaction of its own, for a print counted after the note's save has ended.
Result<int> recordAlone(const AppContext &ctx, const QString &number);

// Whether prints after the first are marked: the setting 打印补打标记, on unless switched off.
bool marksReprints(const SettingsRecord &settings);

// The mark of a print that follows `printedBefore` earlier prints: "补打 第N次" from the second
// print on, empty for the first or when the setting 打印补打标记 turns it off.
QString markFor(const SettingsRecord &settings, int printedBefore);

} // namespace noteprintlog
