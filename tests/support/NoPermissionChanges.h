#pragma once

#include <cerrno>
#include <cstddef>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace testsupport {

// Makes every change of a file's permissions fail with EPERM from now on until the process
// ends, as on a file system that cannot hold them (whoever runs the test, root included).
// It cannot be undone: call it in a process of its own, such as a death test's child.
// False when the kernel refused the filter.
inline bool RefusePermissionChanges()
{
#define KARVOLA_REFUSE(nr) \
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (nr), 0, 1), BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM)
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef __NR_chmod
        KARVOLA_REFUSE(__NR_chmod),
#endif
        KARVOLA_REFUSE(__NR_fchmod),
        KARVOLA_REFUSE(__NR_fchmodat),
#ifdef __NR_fchmodat2
        KARVOLA_REFUSE(__NR_fchmodat2),
#endif
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
#undef KARVOLA_REFUSE
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

}  // namespace testsupport
