#pragma once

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
