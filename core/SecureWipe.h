#pragma once

#include <cstddef>
#include <cstring>
#include <string>

// Overwrites memory that held a secret so that it does not linger after it is forgotten.
// The writes cannot be optimised away: with GCC and Clang the memory is handed to an empty
// assembler statement that may read it (so the fast library fill stays), elsewhere the
// writes go through a volatile pointer.
inline void SecureWipe(void* data, std::size_t size)
{
#if defined(__GNUC__) || defined(__clang__)
    if (size == 0)
        return;
    std::memset(data, 0, size);
    __asm__ __volatile__("" : : "r"(data) : "memory");
#else
    auto* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
#endif
}

// Overwrites the whole buffer of a string (its capacity), then empties it.
inline void SecureWipe(std::string& text)
{
    text.resize(text.capacity());
    SecureWipe(text.data(), text.size());
    text.clear();
}
