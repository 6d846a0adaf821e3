#pragma once

namespace memoryarenas
{

// Keeps the C library from giving threads memory pools of their own. The program reads on a
// few background threads (sums, sorts, long reports) whose freed memory would otherwise stay
// with each thread's pool and add up; called first thing, before any thread starts.
void limit();
// Hands free memory back to the system after a large piece of data went away (a long report's
// rows), so that what follows does not pile up on top of it.
void giveBack();

} // namespace memoryarenas
