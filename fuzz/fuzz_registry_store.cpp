// The registry store's file reader on arbitrary bytes: it never fails, whatever it
// read writes out as ASCII lines, and what it wrote reads back as the same tree,
// undamaged, and writes out byte for byte the same again.
#include "platform/RegistryStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr RegistryHive kHives[] = {RegistryHive::LocalMachine, RegistryHive::CurrentUser, RegistryHive::ClassesRoot};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every key's parent exists, and listing a key names each of its subkeys and values.
void CheckShape(const RegistryTree& tree)
{
    for (const RegistryHive hive : kHives) {
        const auto& keys = tree.Keys(hive);
        Check(keys.count({}) == 1);
        for (const auto& [folded, key] : keys) {
            Check(key.path.size() == folded.size() && key.path.size() <= kRegistryDepthMax);
            if (!folded.empty())
                Check(keys.count(RegistryTree::KeyPath(folded.begin(), folded.end() - 1)) == 1);
            Check(tree.ValueNames(hive, key.path).size() == key.values.size());
            for (const auto& [name, named] : key.values)
                Check(tree.FindValue(hive, key.path, named.name) == &named.value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const RegistryParseResult parsed = RegistryStore::Parse(bytes);
    CheckShape(parsed.tree);

    const QByteArray written = RegistryStore::Serialize(parsed.tree);
    for (const char c : written)
        Check(c == '\n' || (c >= 0x20 && c < 0x7F));

    const RegistryParseResult reread = RegistryStore::Parse(written);
    Check(!reread.damaged);
    Check(reread.tree == parsed.tree);
    Check(RegistryStore::Serialize(reread.tree) == written);
    return 0;
}
