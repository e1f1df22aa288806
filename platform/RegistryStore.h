#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Our stand-in for the Windows registry: hives of keys and subkeys holding typed
// values, kept in one per-user text file that the main program, the installer and
// the uninstaller share. Names and data are bytes (std::string), never re-encoded.
// Key and value names compare ignoring ASCII case and keep the case first written,
// as in the registry.

enum class RegistryHive { LocalMachine, CurrentUser, ClassesRoot };

// "HKEY_LOCAL_MACHINE" and so on, as written in the store file.
std::string_view RegistryHiveName(RegistryHive hive);

enum class RegistryType {
    Dword,         // REG_DWORD: a 32-bit unsigned number
    String,        // REG_SZ: bytes
    ExpandString,  // REG_EXPAND_SZ: bytes, never expanded by the store
};

struct RegistryValue {
    RegistryType type = RegistryType::String;
    std::uint32_t dword = 0;  // REG_DWORD only
    std::string text;         // REG_SZ and REG_EXPAND_SZ only; any bytes, zero bytes included

    static RegistryValue Dword(std::uint32_t number);
    static RegistryValue String(std::string bytes);
    static RegistryValue ExpandString(std::string bytes);

    bool operator==(const RegistryValue&) const = default;
};

// The registry's limits on keys: a name of at most 255 bytes, at most 512 levels.
inline constexpr std::size_t kRegistryKeyNameMax = 255;
inline constexpr std::size_t kRegistryDepthMax = 512;

// Splits "SOFTWARE\ORNSWELL\Karvola" into its key names. An empty path is the hive
// itself and one trailing backslash is allowed; nothing comes back for a path the
// registry refuses (an empty or overlong name, too many levels).
std::optional<std::vector<std::string>> SplitRegistryPath(std::string_view path);

// The store's content in memory. Every hive always exists, and every key's
// parents exist.
class RegistryTree {
public:
    using KeyPath = std::vector<std::string>;

    struct NamedValue {
        std::string name;  // as first written
        RegistryValue value;
        bool operator==(const NamedValue&) const = default;
    };
    struct Key {
        KeyPath path;                              // as first written, hive excluded
        std::map<std::string, NamedValue> values;  // by ASCII-folded name
        bool operator==(const Key&) const = default;
    };
    // Keys of one hive by ASCII-folded path; a key sorts right before its subkeys.
    using KeyMap = std::map<KeyPath, Key>;

    RegistryTree();

    bool KeyExists(RegistryHive hive, const KeyPath& path) const;
    // Creates the key and every missing key above it; true when anything was created.
    bool CreateKey(RegistryHive hive, const KeyPath& path);
    const RegistryValue* FindValue(RegistryHive hive, const KeyPath& path, std::string_view name) const;
    // Sets a value (the empty name is the key's default value), creating the key
    // path; true when the tree changed.
    bool SetValue(RegistryHive hive, const KeyPath& path, std::string_view name, const RegistryValue& value);
    // True when the value was there.
    bool DeleteValue(RegistryHive hive, const KeyPath& path, std::string_view name);
    // Deletes a key with everything below it; a hive itself stays. True when the key was there.
    bool DeleteKeyTree(RegistryHive hive, const KeyPath& path);
    std::vector<std::string> SubkeyNames(RegistryHive hive, const KeyPath& path) const;
    std::vector<std::string> ValueNames(RegistryHive hive, const KeyPath& path) const;

    const KeyMap& Keys(RegistryHive hive) const;

    bool operator==(const RegistryTree&) const = default;

private:
    KeyMap& HiveKeys(RegistryHive hive);
    Key* FindKey(RegistryHive hive, const KeyPath& path);
    const Key* FindKey(RegistryHive hive, const KeyPath& path) const;

    std::array<KeyMap, 3> m_hives;
};

struct RegistryParseResult {
    RegistryTree tree;
    bool damaged = false;  // some lines could not be read and were left out
};

// The store file. Reads take no lock: a write replaces the whole file by a rename,
// so a reader sees the old or the new content. Every write holds an exclusive lock
// on "<store>.lock" across processes while it reads the file, applies its change and
// writes the file back (flushed to disk, then renamed over the old one). A damaged
// file reads what can be read; before the first write over it, its bytes are kept
// in "<store>.damaged" (or "<store>.damaged.N" when that exists).
class RegistryStore {
public:
    // $KARVOLA_REGISTRY when set, else <XDG config folder>/karvola/registry.
    static QString DefaultPath();

    RegistryStore();  // the store at DefaultPath(), as it is at this moment
    explicit RegistryStore(QString filePath);
    const QString& FilePath() const { return m_filePath; }

    // Key paths are written "SOFTWARE\ORNSWELL\Karvola". A path the registry refuses
    // (see SplitRegistryPath) fails every call.

    // Creates the key with every missing key above it; true when it exists afterwards.
    bool CreateKey(RegistryHive hive, std::string_view keyPath);
    bool KeyExists(RegistryHive hive, std::string_view keyPath) const;
    // The value, or nothing when the key or the value is missing or the store unreadable.
    std::optional<RegistryValue> ReadValue(RegistryHive hive, std::string_view keyPath,
                                           std::string_view valueName) const;
    // Writes the value, creating the key path; true when written.
    bool WriteValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName,
                    const RegistryValue& value);
    // True when the value was there and is gone.
    bool DeleteValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName);
    // Deletes the key with all its subkeys and values; true when it was there and is gone.
    bool DeleteKeyTree(RegistryHive hive, std::string_view keyPath);
    std::vector<std::string> SubkeyNames(RegistryHive hive, std::string_view keyPath) const;
    std::vector<std::string> ValueNames(RegistryHive hive, std::string_view keyPath) const;

    // The text form of the store file. Parse never fails: lines it cannot read are
    // left out and reported as damage.
    static RegistryParseResult Parse(const QByteArray& bytes);
    static QByteArray Serialize(const RegistryTree& tree);

private:
    RegistryTree Load() const;
    // Applies `change` to the current content under the lock and writes the result
    // when `change` reports a change. False when the store cannot be read or written.
    bool Modify(const std::function<bool(RegistryTree&)>& change);

    QString m_filePath;
};
