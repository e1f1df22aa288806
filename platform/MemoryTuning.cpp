#include "platform/MemoryTuning.h"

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
