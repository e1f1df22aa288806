#include "platform/MemoryTuning.h"

#include <cstddef>
#include <cstdlib>  // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

#include <cstdint>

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

void ReserveHeapInHugePages(std::size_t bytes)
{
    // (Under AddressSanitizer the heap is the sanitizer's own: nothing to reserve.)
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && !defined(__SANITIZE_ADDRESS__)
    // One block as large as the reservation grows the heap; marked for huge pages and freed,
    // it stays at the heap's top, where the allocations that follow are carved from.
    void* block = std::malloc(bytes);
    if (!block)
        return;
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (first + bytes) & ~(kHugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    std::free(block);
#else
    (void)bytes;
#endif
}
