#pragma once

#include <cstddef>
#include <string>

// Overwrites memory that held a secret so that it does not linger after it is forgotten.
// The writes go through a volatile pointer and cannot be optimised away.
inline void SecureWipe(void* data, std::size_t size)
{
    auto* bytes = static_cast<volatile unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = 0;
}

// Overwrites the whole buffer of a string (its capacity), then empties it.
inline void SecureWipe(std::string& text)
{
    text.resize(text.capacity());
    SecureWipe(text.data(), text.size());
    text.clear();
}
