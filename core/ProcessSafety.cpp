#include "core/ProcessSafety.h"

#include <sys/prctl.h>
#include <sys/resource.h>

bool MakeProcessNonDumpable()
{
    // Soft and hard limit both: the process cannot raise it again.
    const rlimit noCore{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &noCore) == 0;
    const bool marked = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && marked;
}
