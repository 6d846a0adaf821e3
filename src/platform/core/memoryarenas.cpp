#include "platform/core/memoryarenas.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace memoryarenas
{

void limit()
{
#if defined(__GLIBC__)
    // One pool for all: the threads are few and mostly wait for the database, while a second pool
    // kept the holes that a long report's rows left in it.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void giveBack()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace memoryarenas
