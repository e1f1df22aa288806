#pragma once

#include <cstddef>

// Every open and every edit reads and writes the whole vault, so a vault of 100,000
// entries makes buffers of 30 MB and more again and again. The C library hands blocks that
// large straight back to the system when they are freed, and each new one then costs a
// page fault per page. Keeping freed memory in the process for reuse avoids that. (Freed
// buffers that held secrets are wiped before they are freed.)
void KeepFreedMemoryForReuse();

// Gives the free memory the C library keeps back to the system, when there is much of it.
// Called once a vault has been opened, and when its records are forgotten: what an open builds
// and throws away (the records of the vault shown before, the sorting's work) would otherwise
// stay with the program while it sits idle. Edits do not call it, so that they reuse that
// memory. (Freed records were wiped.)
void GiveFreedMemoryBack();

// Backs the next `bytes` of the heap with huge pages where the system gives them on request
// (transparent huge pages in "madvise" or "always" mode). Reading a vault of 100,000 entries in
// a fresh process otherwise faults in some 15,000 small pages one by one. Call it after
// KeepFreedMemoryForReuse (so that the reserved heap is not trimmed) and before the vault is
// read; pages never touched cost nothing.
void ReserveHeapInHugePages(std::size_t bytes);
