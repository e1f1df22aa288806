/*
 * Converts between vault bytes and Qt text under a process-wide encoding that starts as
 * Windows-1252; each overload without an encoding forwards to the one that takes it, passing that
 * global. Decoding maps every byte through the code-page table, or reads the bytes as UTF-8.
 * Encoding first walks the code points and checks that each one can be stored. It then builds the
 * bytes: one byte per code point for Windows-1252, or NFC UTF-8 of the whole text.
 * UnstorableCharacters applies the same check to list what was refused, and paths skip the vault
 * encoding entirely and go through QFile's file-name codec.
 */
#include "ui/UiText.h"

#include "core/SecureWipe.h"

#include "core/Cp1252.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QStringList>

#include <vector>

namespace {

// Read by every overload that takes no encoding; SetOpenVaultTextEncoding is its only writer here.
VaultTextEncoding g_openVaultTextEncoding = VaultTextEncoding::Cp1252;

}  // namespace

void SetOpenVaultTextEncoding(VaultTextEncoding encoding)
{
    g_openVaultTextEncoding = encoding;
}

VaultTextEncoding OpenVaultTextEncoding()
{
    return g_openVaultTextEncoding;
}

QString FromVault(std::string_view bytes)
{
    return FromVault(bytes, g_openVaultTextEncoding);
}

QString FromVault(std::string_view bytes, VaultTextEncoding encoding)
{
    if (encoding == VaultTextEncoding::Utf8)
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Each byte becomes exactly one code point, so the reserve is exact and decoding cannot fail;
    // for example, "Ab" becomes the two characters A and b.
    std::vector<char32_t> codePoints;
    codePoints.reserve(bytes.size());
    for (const char byte : bytes) {
        codePoints.push_back(Cp1252ToCodePoint(static_cast<unsigned char>(byte)));
    }
    return QString::fromUcs4(codePoints.data(), static_cast<qsizetype>(codePoints.size()));
}

namespace {

// Visits each code point of text; an unpaired surrogate is visited as itself, so it is
// refused rather than turned into a replacement character.
template <class Visit>
void ForEachCodePoint(const QString& text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The bound check keeps a high surrogate at the end of the text from reading past it. The
        // pair D83D DE00 is visited once, as U+1F600, with i skipping the low half; a lone DE00 is
        // visited as 0xDE00.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else {
            visit(static_cast<char32_t>(c.unicode()));
        }
    }
}

QString ShowCodePoint(char32_t codePoint)
{
    // Whitespace counts as invisible, so a refused space shows as U+0020. Width 4 with zero
    // padding and toUpper turn 0x1b into "U+001B".
    const bool invisible = QChar::isSurrogate(codePoint) || !QChar::isPrint(codePoint) || QChar::isSpace(codePoint);
    if (invisible) {
        return QStringLiteral("U+%1").arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    }
    return QString::fromUcs4(&codePoint, 1);
}

// Whether the encoding stores the code point.
bool Storable(char32_t codePoint, VaultTextEncoding encoding)
{
    // Windows-1252 stores exactly the code points that its table maps back to a byte.
    if (encoding == VaultTextEncoding::Cp1252)
        return CodePointToCp1252(codePoint).has_value();
    if (QChar::isSurrogate(codePoint))
        return false;  // unpaired: no character at all
    // Tab, line feed and carriage return are controls too, but they are allowed. Only the
    // Other_Control category is refused, so format characters are stored.
    if (codePoint == U'\t' || codePoint == U'\n' || codePoint == U'\r')
        return true;
    return QChar::category(codePoint) != QChar::Other_Control;
}

}  // namespace

std::optional<std::string> ToVault(const QString& text)
{
    return ToVault(text, g_openVaultTextEncoding);
}

std::optional<std::string> ToVault(const QString& text, VaultTextEncoding encoding)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    bool storable = true;
    ForEachCodePoint(text, [&](char32_t codePoint) {
        // After the first refusal the remaining code points are skipped, because the bytes will be
        // thrown away anyway.
        if (!storable) {
            return;
        }
        if (!Storable(codePoint, encoding)) {
            storable = false;
        } else if (encoding == VaultTextEncoding::Cp1252) {
            // Only Windows-1252 bytes are built in this pass. UTF-8 is built after the loop from
            // the whole text, because normalization needs the whole string.
            bytes.push_back(static_cast<char>(*CodePointToCp1252(codePoint)));
        }
    });
    if (!storable) {
        return std::nullopt;
    }
    if (encoding == VaultTextEncoding::Utf8) {
        // The same visible text is always the same bytes.
        QByteArray utf8 = text.normalized(QString::NormalizationForm_C).toUtf8();
        bytes.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
        // The temporary buffer may hold a secret, so it is wiped once it has been copied.
        SecureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    }
    return bytes;
}

QStringList UnstorableCharacters(const QString& text)
{
    return UnstorableCharacters(text, g_openVaultTextEncoding);
}

QStringList UnstorableCharacters(const QString& text, VaultTextEncoding encoding)
{
    QStringList characters;
    ForEachCodePoint(text, [&](char32_t codePoint) {
        if (Storable(codePoint, encoding)) {
            return;
        }
        QString shown = ShowCodePoint(codePoint);
        // Duplicates are compared by their shown form, so "a\tb\t" lists U+0009 only once.
        if (!characters.contains(shown)) {
            characters.append(std::move(shown));
        }
    });
    return characters;
}

bool ToVaultOrComplain(QWidget* parent, const QString& text, const QString& fieldName, std::string& out)
{
    if (auto bytes = ToVault(text)) {
        // `out` may hold a password typed before: wipe it rather than let it go unwiped.
        SecureWipe(out);
        out = std::move(*bytes);
        return true;
    }
    // On failure out is left untouched, and the refused characters are joined with spaces.
    ShowMessage(parent, QStringLiteral("The text in %1 holds characters that Karvola cannot store: %2")
                            .arg(fieldName, UnstorableCharacters(text).join(QLatin1Char(' '))));
    return false;
}

QString VaultPasswordText(std::string_view password)
{
    // Passwords are always read as UTF-8, whatever encoding the open vault uses.
    return QString::fromUtf8(password.data(), static_cast<qsizetype>(password.size()));
}

QString FromFileSystem(std::string_view path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string ToFileSystem(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}
