#pragma once

// Keeps the secrets a program holds out of core dumps and away from other processes of the
// same user: no core file is written (the core size limit is made zero, for good) and the
// process is marked non-dumpable, so ptrace attach and /proc/PID/mem are refused too. Every
// program that holds vault passwords calls this first thing in main(). True when both took.
bool MakeProcessNonDumpable();
