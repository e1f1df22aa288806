#pragma once

#include <cstdint>
#include <functional>

// Random numbers for secrets, from the operating system's cryptographically secure source
// (getrandom on Linux).

// A uniform integer in [0, n); 0 when n is 0. Throws std::system_error when the system
// source fails, rather than hand out a weak number.
std::uint32_t SecureRandomBelow(std::uint32_t n);

// A uniform integer in [0, n) from uniform 32-bit words drawn with next32. Words at or above
// the largest multiple of n below 2^32 are drawn again, so that every result has the same
// chance (a plain modulo would favour the small ones).
std::uint32_t UniformBelow(std::uint32_t n, const std::function<std::uint32_t()>& next32);
