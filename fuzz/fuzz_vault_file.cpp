// Fuzzes reading vault files and the save/load round trip.
// Input: one byte giving the password length, the password, then the file's bytes.

#include "core/VaultFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t passwordLength = size == 0 ? 0 : std::min<std::size_t>(data[0], size - 1);
    const std::string password(input.substr(size == 0 ? 0 : 1, passwordLength));
    const std::string_view bytes = input.substr(size == 0 ? 0 : 1 + passwordLength);

    // Any bytes as a vault file: no crash, and a text no longer than the file, free of
    // zero bytes, and empty for a length that is no whole number of blocks.
    const std::string text = DecryptVault(bytes, password);
    Require(text.size() <= bytes.size());
    Require(text.find('\0') == std::string::npos);
    Require(bytes.size() % 16 == 0 || text.empty());

    // The same bytes as a vault text: what is saved loads back up to its first zero byte.
    const std::optional<std::string> cipherText = EncryptVault(bytes, password);
    Require(cipherText.has_value());
    Require(cipherText->size() == (bytes.empty() ? 0 : 16 * (bytes.size() / 16 + 1)));
    Require(DecryptVault(*cipherText, password) == bytes.substr(0, bytes.find('\0')));
    return 0;
}
