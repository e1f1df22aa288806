#include "platform/MemoryTuning.h"

#include <cstddef>
#include <cstdlib>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void KeepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    // Large blocks come from the heap instead of fresh mappings...
    mallopt(M_MMAP_MAX, 0);
    // ...and up to 512 MB of free heap is kept rather than trimmed after each free.
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
#endif
}

void GiveFreedMemoryBack()
{
#if defined(__GLIBC__)
    // Giving memory back costs a page fault per page when it is taken again: only a large
    // amount is worth it, as after opening a vault of many thousand entries.
    constexpr std::size_t kWorthGivingBack = 8u << 20;
    if (mallinfo2().fordblks >= kWorthGivingBack)
        malloc_trim(0);
#endif
}
