#pragma once

// Every open and every edit reads and writes the whole vault, so a vault of 100,000
// entries makes buffers of 30 MB and more again and again. The C library hands blocks that
// large straight back to the system when they are freed, and each new one then costs a
// page fault per page. Keeping freed memory in the process for reuse avoids that. (Freed
// buffers that held secrets are wiped before they are freed.)
void KeepFreedMemoryForReuse();
