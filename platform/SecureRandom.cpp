/*
 * Draws uniform integers from the kernel's random source. SystemRandomWord fills one 32-bit word
 * with getrandom, and UniformBelow turns any word source into a value below n by rejection, so
 * callers can test it with their own words.
 */
#include "platform/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace {

std::uint32_t SystemRandomWord()
{
    std::uint32_t word = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&word);
    std::size_t filled = 0;
    // getrandom may fill fewer bytes than asked, so the loop keeps going until all four are
    // filled; an interrupted call is simply retried.
    while (filled < sizeof word) {
        const ssize_t got = getrandom(bytes + filled, sizeof word - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += static_cast<std::size_t>(got);
    }
    return word;
}

}  // namespace

std::uint32_t UniformBelow(std::uint32_t n, const std::function<std::uint32_t()>& next32)
{
    if (n == 0)
        return 0;
    // 2^32 mod n, computed without leaving 32 bits: the count of words to reject.
    const std::uint32_t rejected = static_cast<std::uint32_t>(-n) % n;
    // For n = 3: 2^32 mod 3 is 1, so limit is 4294967295 and only the word 4294967295 is drawn
    // again.
    const std::uint32_t limit = static_cast<std::uint32_t>(0u - rejected);  // 2^32 - rejected
    for (;;) {
        const std::uint32_t word = next32();
        // When n is a power of two, rejected is 0 and limit wraps to 0, so that case must accept
        // every word.
        if (rejected == 0 || word < limit)
            return word % n;
    }
}

std::uint32_t SecureRandomBelow(std::uint32_t n)
{
    return UniformBelow(n, SystemRandomWord);
}
