#include "platform/process/heap_policy.h"

#include <malloc.h>

namespace vimo {

bool useOneHeapForAllThreads()
{
    return mallopt(M_ARENA_MAX, 1) == 1;
}

void returnFreedHeapPages()
{
    malloc_trim(0);
}

} // namespace vimo
