/*
 * Keeps a registry-like tree of hives, keys and typed values in one line-based text file, by
 * default below the user's configuration folder. RegistryTree maps each hive's case-folded key
 * paths to keys that keep the spelling first used. Parse reads the text form into a tree and flags
 * lines it cannot read; Serialize writes the tree back. Every read loads and parses the file
 * afresh. Every change goes through Modify, which locks across processes, rereads the file,
 * applies the change, saves the bytes of a damaged file beside it and then replaces the file
 * whole.
 */
#include "platform/RegistryStore.h"

#include "core/AsciiCase.h"
#include "platform/ConfigFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Names and paths

namespace {

// The three hives in the order Serialize writes them and ParseSection matches their names.
constexpr std::array<RegistryHive, 3> kHives{RegistryHive::LocalMachine, RegistryHive::CurrentUser,
                                             RegistryHive::ClassesRoot};

// Map lookups use the path folded by FoldCase, so names that differ only in case reach the same
// key; Key::path keeps the spelling.
RegistryTree::KeyPath FoldPath(const RegistryTree::KeyPath& path)
{
    RegistryTree::KeyPath folded;
    folded.reserve(path.size());
    for (const auto& name : path)
        folded.push_back(FoldCase(name));
    return folded;
}

// An empty prefix matches every path, so the hive's own entry is a prefix of all its keys.
bool IsPrefix(const RegistryTree::KeyPath& prefix, const RegistryTree::KeyPath& path)
{
    return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

// A key name holds 1 to kRegistryKeyNameMax bytes and no backslash, the separator of a key path.
bool IsValidKeyName(std::string_view name)
{
    return !name.empty() && name.size() <= kRegistryKeyNameMax && name.find('\\') == std::string_view::npos;
}

}  // namespace

std::string_view RegistryHiveName(RegistryHive hive)
{
    switch (hive) {
    case RegistryHive::LocalMachine:
        return "HKEY_LOCAL_MACHINE";
    case RegistryHive::CurrentUser:
        return "HKEY_CURRENT_USER";
    case RegistryHive::ClassesRoot:
        return "HKEY_CLASSES_ROOT";
    }
    return {};
}

RegistryValue RegistryValue::Dword(std::uint32_t number)
{
    return RegistryValue{RegistryType::Dword, number, {}};
}

RegistryValue RegistryValue::String(std::string bytes)
{
    return RegistryValue{RegistryType::String, 0, std::move(bytes)};
}

RegistryValue RegistryValue::ExpandString(std::string bytes)
{
    return RegistryValue{RegistryType::ExpandString, 0, std::move(bytes)};
}

std::optional<std::vector<std::string>> SplitRegistryPath(std::string_view path)
{
    std::vector<std::string> names;
    // An empty path names the hive itself: no names, and still a success.
    if (path.empty())
        return names;
    // Only one trailing backslash is forgiven; two in a row still leave an empty name that fails
    // below.
    if (path.back() == '\\')
        path.remove_suffix(1);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find('\\', start);
        // With end at npos, substr takes the rest of the path.
        const std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
        // An empty name (a leading backslash, or two in a row) fails. The depth check runs before
        // each push, so exactly kRegistryDepthMax names pass and one more fails.
        if (!IsValidKeyName(name) || names.size() == kRegistryDepthMax)
            return std::nullopt;
        names.emplace_back(name);
        if (end == std::string_view::npos)
            return names;
        start = end + 1;
    }
}

// ---------------------------------------------------------------------------
// The tree

RegistryTree::RegistryTree()
{
    // Every hive starts with an entry for the empty path. CreateKey's upward search relies on it
    // to stop, and DeleteKeyTree and SubkeyNames find the hive through it.
    for (auto& keys : m_hives)
        keys.emplace(KeyPath{}, Key{});
}

RegistryTree::KeyMap& RegistryTree::HiveKeys(RegistryHive hive)
{
    // The enum's value indexes m_hives directly.
    return m_hives[static_cast<std::size_t>(hive)];
}

const RegistryTree::KeyMap& RegistryTree::Keys(RegistryHive hive) const
{
    return m_hives[static_cast<std::size_t>(hive)];
}

RegistryTree::Key* RegistryTree::FindKey(RegistryHive hive, const KeyPath& path)
{
    auto& keys = HiveKeys(hive);
    // The path is folded before the lookup, so a caller may pass any spelling.
    const auto it = keys.find(FoldPath(path));
    return it == keys.end() ? nullptr : &it->second;
}

const RegistryTree::Key* RegistryTree::FindKey(RegistryHive hive, const KeyPath& path) const
{
    const auto& keys = Keys(hive);
    const auto it = keys.find(FoldPath(path));
    return it == keys.end() ? nullptr : &it->second;
}

bool RegistryTree::KeyExists(RegistryHive hive, const KeyPath& path) const
{
    return FindKey(hive, path) != nullptr;
}

bool RegistryTree::CreateKey(RegistryHive hive, const KeyPath& path)
{
    auto& keys = HiveKeys(hive);
    const KeyPath folded = FoldPath(path);
    // An existing key is left as it is; false tells the caller nothing changed. This also covers
    // the empty path, the hive, so the loop below never pops an empty path.
    if (keys.count(folded))
        return false;
    // Look upwards for the nearest key that exists (the hive always does), so
    // that a key whose parent exists costs one step, however deep it lies.
    KeyPath existing = folded;
    // Example: with only SOFTWARE present, creating software, a, b steps up twice, from software,
    // a, b to software, which exists.
    do {
        existing.pop_back();
    } while (!keys.count(existing));
    const Key* parent = &keys.at(existing);
    // Each new key's path is its parent's stored spelling plus the caller's spelling of the new
    // name. In the example the keys become SOFTWARE, a and then SOFTWARE, a, b.
    for (std::size_t level = existing.size(); level < path.size(); ++level) {
        existing.push_back(folded[level]);
        Key key{parent->path, {}};
        key.path.push_back(path[level]);
        // parent now points at the entry just added, which gives the next level its stored
        // spelling.
        parent = &keys.emplace(existing, std::move(key)).first->second;
    }
    return true;
}

const RegistryValue* RegistryTree::FindValue(RegistryHive hive, const KeyPath& path, std::string_view name) const
{
    const Key* key = FindKey(hive, path);
    if (!key)
        return nullptr;
    const auto it = key->values.find(FoldCase(name));
    return it == key->values.end() ? nullptr : &it->second.value;
}

bool RegistryTree::SetValue(RegistryHive hive, const KeyPath& path, std::string_view name, const RegistryValue& value)
{
    // Returns whether the tree changed; Modify writes the file only when it did.
    const bool created = CreateKey(hive, path);
    Key* key = FindKey(hive, path);
    // try_emplace keeps the stored name of an existing value, so writing it again under another
    // case changes only its data.
    auto [it, inserted] = key->values.try_emplace(FoldCase(name), NamedValue{std::string(name), value});
    if (inserted)
        return true;
    // An equal value changes the tree only if its key was made just now.
    if (it->second.value == value)
        return created;
    it->second.value = value;
    return true;
}

bool RegistryTree::DeleteValue(RegistryHive hive, const KeyPath& path, std::string_view name)
{
    Key* key = FindKey(hive, path);
    // False for a missing key and for a missing value alike, so Modify writes nothing.
    return key && key->values.erase(FoldCase(name)) > 0;
}

bool RegistryTree::DeleteKeyTree(RegistryHive hive, const KeyPath& path)
{
    // The hive itself cannot be deleted.
    if (path.empty())
        return false;
    auto& keys = HiveKeys(hive);
    const KeyPath folded = FoldPath(path);
    auto first = keys.find(folded);
    if (first == keys.end())
        return false;
    auto last = first;
    // A key's subkeys follow it directly in the map's order, so the range ends at the first path
    // the key does not start. Example: deleting a removes a, a, b and a, b, c, and stops at b.
    while (last != keys.end() && IsPrefix(folded, last->first))
        ++last;
    keys.erase(first, last);
    return true;
}

std::vector<std::string> RegistryTree::SubkeyNames(RegistryHive hive, const KeyPath& path) const
{
    std::vector<std::string> names;
    const auto& keys = Keys(hive);
    const KeyPath folded = FoldPath(path);
    auto it = keys.find(folded);
    if (it == keys.end())
        return names;
    // Walks the key's subtree and keeps only entries one level deeper, named in their stored
    // spelling; a missing key or a key without subkeys gives an empty list.
    for (++it; it != keys.end() && IsPrefix(folded, it->first); ++it) {
        if (it->first.size() == folded.size() + 1)
            names.push_back(it->second.path.back());
    }
    return names;
}

std::vector<std::string> RegistryTree::ValueNames(RegistryHive hive, const KeyPath& path) const
{
    std::vector<std::string> names;
    if (const Key* key = FindKey(hive, path)) {
        // Names come in the order of their folded forms; the default value appears as an empty
        // name.
        for (const auto& [folded, named] : key->values)
            names.push_back(named.name);
    }
    return names;
}

// ---------------------------------------------------------------------------
// The text form
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\ORNSWELL\Karvola\Settings]
//   "AskCloseOrHide"=dword:00000001
//   "LastDataPath"="/home/ann/vault.kvf"
//   "Command"=expand:"%HOME%\\bin"
//   @="the key's default value"
//
// The file stays ASCII and line-based. In quoted names and data: \\ \" \n \r \t \0
// and \xHH for other control bytes and bytes >= 0x80. In key names of a section
// line, where the backslash separates keys: %HH for '%', control bytes and bytes
// >= 0x80. Blank lines and lines starting with ';' or '#' are comments.

namespace {

// Escapes are written with upper-case hex and dword data with lower-case; HexValue reads either
// case.
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr char kLowerHexDigits[] = "0123456789abcdef";
constexpr std::string_view kDwordPrefix = "dword:";
constexpr std::string_view kExpandPrefix = "expand:";

// -1 marks a character that is no hex digit.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Printable ASCII from space to '~'. Anything else is escaped when written and refused when read
// bare.
bool IsPlainAscii(unsigned char c)
{
    return c >= 0x20 && c < 0x7F;
}

void AppendHexByte(std::string& out, unsigned char c)
{
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0x0F];
}

// Example: a"b followed by a tab is written as "a\"b\t", and a byte of 0xE9 as \xE9.
void AppendQuoted(std::string& out, std::string_view bytes)
{
    out += '"';
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            if (IsPlainAscii(c)) {
                out += ch;
            } else {
                out += "\\x";
                AppendHexByte(out, c);
            }
        }
    }
    out += '"';
}

// '%' itself is escaped so DecodeKeyName can tell it from an escape; a key name never holds a
// backslash, so none needs escaping. Example: 100% is written as 100%25.
void AppendKeyName(std::string& out, std::string_view name)
{
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsPlainAscii(c) && ch != '%') {
            out += ch;
        } else {
            out += '%';
            AppendHexByte(out, c);
        }
    }
}

// Reads a quoted text at `pos` and moves `pos` past its closing quote.
std::optional<std::string> ParseQuoted(std::string_view line, std::size_t& pos)
{
    if (pos >= line.size() || line[pos] != '"')
        return std::nullopt;
    std::string bytes;
    for (++pos; pos < line.size(); ++pos) {
        const char ch = line[pos];
        if (ch == '"') {
            ++pos;
            return bytes;
        }
        if (ch != '\\') {
            // A bare control byte or high byte fails the line, which Parse then counts as damage.
            if (!IsPlainAscii(static_cast<unsigned char>(ch)))
                return std::nullopt;
            bytes += ch;
            continue;
        }
        // A backslash must have a character after it.
        if (++pos >= line.size())
            return std::nullopt;
        switch (line[pos]) {
        case '\\':
            bytes += '\\';
            break;
        case '"':
            bytes += '"';
            break;
        case 'n':
            bytes += '\n';
            break;
        case 'r':
            bytes += '\r';
            break;
        case 't':
            bytes += '\t';
            break;
        case '0':
            bytes += '\0';
            break;
        case 'x': {
            // \x needs exactly two hex digits after it.
            if (pos + 2 >= line.size())
                return std::nullopt;
            const int high = HexValue(line[pos + 1]);
            const int low = HexValue(line[pos + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes += static_cast<char>(high * 16 + low);
            // pos now stands on the second digit; the loop's ++pos moves past it.
            pos += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;  // no closing quote: a truncated line
}

std::optional<std::uint32_t> ParseDword(std::string_view digits)
{
    // Exactly eight hex digits, as Serialize writes them, so the number always fits 32 bits and
    // dword:1 is refused.
    if (digits.size() != 8)
        return std::nullopt;
    std::uint32_t number = 0;
    for (const char ch : digits) {
        const int digit = HexValue(ch);
        if (digit < 0)
            return std::nullopt;
        number = number * 16 + static_cast<std::uint32_t>(digit);
    }
    return number;
}

std::optional<std::pair<std::string, RegistryValue>> ParseValueLine(std::string_view line)
{
    std::size_t pos = 0;
    std::string name;
    // line is never empty here, since Parse skips empty lines first. '@' names the default value,
    // stored under the empty name.
    if (line.front() == '@') {
        pos = 1;
    } else {
        auto quoted = ParseQuoted(line, pos);
        if (!quoted)
            return std::nullopt;
        name = std::move(*quoted);
    }
    // The name must be followed directly by '='; no blanks are allowed around it.
    if (pos >= line.size() || line[pos] != '=')
        return std::nullopt;
    std::string_view data = line.substr(pos + 1);

    RegistryValue value;
    // Example: "n"=dword:0000002a gives a Dword of 42.
    if (data.substr(0, kDwordPrefix.size()) == kDwordPrefix) {
        const auto number = ParseDword(data.substr(kDwordPrefix.size()));
        if (!number)
            return std::nullopt;
        value = RegistryValue::Dword(*number);
    } else {
        // Any data that does not start with dword: is a quoted text, with an optional expand:
        // before it.
        value.type = RegistryType::String;
        if (data.substr(0, kExpandPrefix.size()) == kExpandPrefix) {
            value.type = RegistryType::ExpandString;
            data.remove_prefix(kExpandPrefix.size());
        }
        std::size_t dataPos = 0;
        auto text = ParseQuoted(data, dataPos);
        // The closing quote must end the line; anything after it fails the line.
        if (!text || dataPos != data.size())
            return std::nullopt;
        value.text = std::move(*text);
    }
    return std::make_pair(std::move(name), std::move(value));
}

std::optional<std::string> DecodeKeyName(std::string_view escaped)
{
    std::string name;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char ch = escaped[i];
        if (ch == '%') {
            // A '%' needs two hex digits after it. Example: %25 decodes to '%'.
            if (i + 2 >= escaped.size())
                return std::nullopt;
            const int high = HexValue(escaped[i + 1]);
            const int low = HexValue(escaped[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            name += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (IsPlainAscii(static_cast<unsigned char>(ch))) {
            name += ch;
        } else {
            return std::nullopt;
        }
    }
    // Checked after decoding, so an escaped backslash (%5C) or an empty name between backslashes
    // is refused too.
    if (!IsValidKeyName(name))
        return std::nullopt;
    return name;
}

// "[HKEY_LOCAL_MACHINE\SOFTWARE\ORNSWELL]" without its brackets.
std::optional<std::pair<RegistryHive, RegistryTree::KeyPath>> ParseSection(std::string_view inner)
{
    // Hive names match ignoring case. Without a backslash the whole text is the hive name, the
    // loop below does not run and the path is empty.
    const std::size_t hiveEnd = inner.find('\\');
    const std::string_view hiveName = inner.substr(0, hiveEnd);
    const auto hive = std::find_if(kHives.begin(), kHives.end(), [&](RegistryHive candidate) {
        return EqualsIgnoringCase(RegistryHiveName(candidate), hiveName);
    });
    if (hive == kHives.end())
        return std::nullopt;

    RegistryTree::KeyPath path;
    std::size_t start = hiveEnd;
    while (start != std::string_view::npos) {
        // start sits on a backslash; step past it. A trailing backslash leaves an empty name and
        // fails, unlike in SplitRegistryPath.
        ++start;
        const std::size_t end = inner.find('\\', start);
        auto name = DecodeKeyName(inner.substr(start, end == std::string_view::npos ? end : end - start));
        if (!name || path.size() == kRegistryDepthMax)
            return std::nullopt;
        path.push_back(std::move(*name));
        start = end;
    }
    return std::make_pair(*hive, std::move(path));
}

std::string_view TrimLine(std::string_view line)
{
    // Carriage returns are trimmed too, so CRLF line ends read the same as LF ones.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && isBlank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && isBlank(line.back()))
        line.remove_suffix(1);
    return line;
}

}  // namespace

RegistryParseResult RegistryStore::Parse(const QByteArray& bytes)
{
    // Reads what it can and flags the rest: any line that is not a comment, a valid section, or a
    // valid value line under a valid section sets damaged and is skipped.
    RegistryParseResult result;
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The key that value lines go to; none before the first section and after a bad one.
    std::optional<std::pair<RegistryHive, RegistryTree::KeyPath>> current;

    std::size_t start = 0;
    while (start < text.size()) {
        // The last line may lack its newline.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = TrimLine(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            // Reset first, so that values after a bad section are dropped and not filed under the
            // key before it.
            current.reset();
            if (line.size() >= 2 && line.back() == ']')
                current = ParseSection(line.substr(1, line.size() - 2));
            // A section makes its key even with no values after it, so empty keys survive a round
            // trip.
            if (current)
                result.tree.CreateKey(current->first, current->second);
            else
                result.damaged = true;
            continue;
        }
        const auto value = current ? ParseValueLine(line) : std::nullopt;
        if (value)
            result.tree.SetValue(current->first, current->second, value->first, value->second);
        else
            result.damaged = true;
    }
    return result;
}

QByteArray RegistryStore::Serialize(const RegistryTree& tree)
{
    // Starts with a comment line, which Parse skips.
    std::string out = "; Karvola settings store. Written by the programs; edit with care.\n";
    // Hives are written in kHives order and keys in each hive's map order, which puts every key
    // before its subkeys.
    for (const RegistryHive hive : kHives) {
        for (const auto& [folded, key] : tree.Keys(hive)) {
            if (key.path.empty() && key.values.empty())
                continue;  // the hive itself, when it holds no values
            out += "\n[";
            out += RegistryHiveName(hive);
            // Keys are written with their stored spelling, not the folded map key.
            for (const auto& name : key.path) {
                out += '\\';
                AppendKeyName(out, name);
            }
            out += "]\n";
            for (const auto& [foldedName, named] : key.values) {
                if (named.name.empty())
                    out += '@';
                else
                    AppendQuoted(out, named.name);
                out += '=';
                const RegistryValue& value = named.value;
                if (value.type == RegistryType::Dword) {
                    out += kDwordPrefix;
                    // Eight lower-case digits, high nibble first: 42 gives 0000002a, as ParseDword
                    // expects.
                    for (int shift = 28; shift >= 0; shift -= 4)
                        out += kLowerHexDigits[(value.dword >> shift) & 0x0F];
                } else {
                    if (value.type == RegistryType::ExpandString)
                        out += kExpandPrefix;
                    AppendQuoted(out, value.text);
                }
                out += '\n';
            }
        }
    }
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

// ---------------------------------------------------------------------------
// The file

namespace {

// Read and write for the owner only.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// An exclusive lock across processes, held while it lives. flock() is released by
// the kernel when the process ends, so a crashed writer never leaves the store locked.
class StoreLock {
public:
    // m_fd stays -1 when the lock file cannot be opened or locked; Locked reports that.
    explicit StoreLock(const QString& lockPath)
        : m_fd(::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (m_fd < 0)
            return;
        // flock waits while another process holds the lock; EINTR means only that a signal woke
        // it, so it tries again.
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~StoreLock()
    {
        // Closing the only descriptor releases the lock.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool Locked() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The file's bytes; empty when there is no file. Nothing when it exists but cannot be read.
std::optional<QByteArray> ReadStoreFile(const QString& path)
{
    const QFileInfo info(path);
    // A missing file is an empty store, not an error, so the first write can create it.
    if (!info.exists())
        return QByteArray();
    QFile file(path);
    // A folder in its place, or a file that cannot be opened, gives nothing, so Modify refuses to
    // write over it.
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // A read that fails part-way also gives nothing rather than a truncated store.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool EnsureFolder(const QString& folder)
{
    // An existing folder keeps its permissions. mkpath makes any missing parents, but only the
    // last folder is set to owner-only below, and a failure to set that is not reported.
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    // The store is private to its user.
    QFile::setPermissions(folder, kOwnerOnly | QFileDevice::ExeOwner);
    return true;
}

// Keeps the bytes of a damaged store beside it, never over an earlier copy.
bool KeepDamagedCopy(const QString& storePath, const QByteArray& bytes)
{
    // Tries <store>.damaged, then <store>.damaged.1 up to .damaged.9999, and fails once all are
    // taken.
    for (int number = 0; number < 10000; ++number) {
        const QString copyPath =
            storePath + QStringLiteral(".damaged") + (number == 0 ? QString() : QStringLiteral(".%1").arg(number));
        // A dangling symbolic link reports as not existing, so isSymLink is checked too and no
        // copy is written through a link.
        if (QFileInfo(copyPath).exists() || QFileInfo(copyPath).isSymLink())
            continue;
        QFile copy(copyPath);
        // NewOnly refuses a file that appeared since the check; that ends the attempt without
        // trying the next name.
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
            return false;
        // fsync makes the copy durable before the store is rewritten over the damaged bytes.
        const bool written = copy.write(bytes) == bytes.size() && copy.flush() && ::fsync(copy.handle()) == 0;
        copy.close();
        // A partial copy is removed, so no copy is left that holds only part of the bytes.
        if (!written)
            copy.remove();
        return written;
    }
    return false;
}

bool WriteStoreFile(const QString& path, const QByteArray& bytes, bool isNew)
{
    // QSaveFile writes to a temporary file and renames it over the store on commit, so a reader
    // sees either the old bytes or the new ones, never half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Only a store that did not exist before is set to owner-only here.
    if (isNew && !file.setPermissions(kOwnerOnly)) {
        file.cancelWriting();
        return false;
    }
    // cancelWriting drops the temporary file and leaves the old store untouched.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

QString RegistryStore::DefaultPath()
{
    // A non-empty override variable names the file directly; otherwise the file sits in a fixed
    // place below UserConfigFolder().
    const QByteArray overridden = qgetenv("KARVOLA_REGISTRY");
    if (!overridden.isEmpty())
        return QFile::decodeName(overridden);
    return UserConfigFolder() + QStringLiteral("/karvola/registry");
}

RegistryStore::RegistryStore() : m_filePath(DefaultPath())
{
}

RegistryStore::RegistryStore(QString filePath) : m_filePath(std::move(filePath))
{
}

RegistryTree RegistryStore::Load() const
{
    const auto bytes = ReadStoreFile(m_filePath);
    // An unreadable file loads as an empty tree. Damage is not reported here: a read takes
    // whatever parsed.
    return bytes ? Parse(*bytes).tree : RegistryTree();
}

bool RegistryStore::Modify(const std::function<bool(RegistryTree&)>& change)
{
    // The folder must exist before the lock file can be made beside the store.
    if (!EnsureFolder(QFileInfo(m_filePath).absolutePath()))
        return false;
    // The lock is held until return, across read, change and write, so two processes that change
    // the store at once cannot lose each other's changes.
    const StoreLock lock(m_filePath + QStringLiteral(".lock"));
    if (!lock.Locked())
        return false;
    // Checked under the lock, so isNew describes the file this change replaces.
    const bool isNew = !QFileInfo(m_filePath).exists();
    const auto bytes = ReadStoreFile(m_filePath);
    // Only a missing file reads as an empty store; a file that exists but cannot be read is never
    // replaced.
    if (!bytes)
        return false;  // never write over what could not be read
    RegistryParseResult current = Parse(*bytes);
    // A change that alters nothing returns false. That counts as success without a write, so an
    // unchanged store is not rewritten.
    if (!change(current.tree))
        return true;
    // A damaged file is written back only in its parsed form, so its original bytes are kept
    // beside it first; if that fails, nothing is written.
    if (current.damaged && !KeepDamagedCopy(m_filePath, *bytes))
        return false;
    return WriteStoreFile(m_filePath, Serialize(current.tree), isNew);
}

bool RegistryStore::CreateKey(RegistryHive hive, std::string_view keyPath)
{
    const auto path = SplitRegistryPath(keyPath);
    // An invalid path gives false without touching the file. A key that existed already gives
    // true, since Modify counts a change that needed no write as success.
    return path && Modify([&](RegistryTree& tree) { return tree.CreateKey(hive, *path); });
}

bool RegistryStore::KeyExists(RegistryHive hive, std::string_view keyPath) const
{
    const auto path = SplitRegistryPath(keyPath);
    // Reads and parses the whole file on each call.
    return path && Load().KeyExists(hive, *path);
}

std::optional<RegistryValue> RegistryStore::ReadValue(RegistryHive hive, std::string_view keyPath,
                                                      std::string_view valueName) const
{
    // The value name matches ignoring case; an empty name reads the default value.
    const auto path = SplitRegistryPath(keyPath);
    if (!path)
        return std::nullopt;
    const RegistryTree tree = Load();
    const RegistryValue* value = tree.FindValue(hive, *path, valueName);
    return value ? std::optional<RegistryValue>(*value) : std::nullopt;
}

bool RegistryStore::WriteValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName,
                               const RegistryValue& value)
{
    const auto path = SplitRegistryPath(keyPath);
    // Creates any missing keys on the way; writing a value equal to the stored one succeeds
    // without a write.
    return path && Modify([&](RegistryTree& tree) { return tree.SetValue(hive, *path, valueName, value); });
}

bool RegistryStore::DeleteValue(RegistryHive hive, std::string_view keyPath, std::string_view valueName)
{
    const auto path = SplitRegistryPath(keyPath);
    // found is set inside the change and stays false when Modify fails before the change runs. The
    // result is true only when the value existed and the store was written.
    bool found = false;
    const bool stored = path && Modify([&](RegistryTree& tree) {
                            found = tree.DeleteValue(hive, *path, valueName);
                            return found;
                        });
    return stored && found;
}

bool RegistryStore::DeleteKeyTree(RegistryHive hive, std::string_view keyPath)
{
    // An empty path names the hive, which the tree refuses to delete, so it gives false.
    const auto path = SplitRegistryPath(keyPath);
    bool found = false;
    const bool stored = path && Modify([&](RegistryTree& tree) {
                            found = tree.DeleteKeyTree(hive, *path);
                            return found;
                        });
    return stored && found;
}

std::vector<std::string> RegistryStore::SubkeyNames(RegistryHive hive, std::string_view keyPath) const
{
    // An invalid path gives an empty list, the same as a missing key.
    const auto path = SplitRegistryPath(keyPath);
    return path ? Load().SubkeyNames(hive, *path) : std::vector<std::string>();
}

std::vector<std::string> RegistryStore::ValueNames(RegistryHive hive, std::string_view keyPath) const
{
    // Names keep their stored spelling; the default value appears as an empty name.
    const auto path = SplitRegistryPath(keyPath);
    return path ? Load().ValueNames(hive, *path) : std::vector<std::string>();
}
