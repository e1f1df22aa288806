#include "ui/UiText.h"

#include "core/SecureWipe.h"

#include "core/Cp1252.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QStringList>

#include <vector>

QString FromVault(std::string_view bytes)
{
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
    const bool invisible = QChar::isSurrogate(codePoint) || !QChar::isPrint(codePoint) || QChar::isSpace(codePoint);
    if (invisible) {
        return QStringLiteral("U+%1").arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    }
    return QString::fromUcs4(&codePoint, 1);
}

}  // namespace

std::optional<std::string> ToVault(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    bool storable = true;
    ForEachCodePoint(text, [&](char32_t codePoint) {
        if (!storable) {
            return;
        }
        if (const auto byte = CodePointToCp1252(codePoint)) {
            bytes.push_back(static_cast<char>(*byte));
        } else {
            storable = false;
        }
    });
    if (!storable) {
        return std::nullopt;
    }
    return bytes;
}

QStringList UnstorableCharacters(const QString& text)
{
    QStringList characters;
    ForEachCodePoint(text, [&](char32_t codePoint) {
        if (CodePointToCp1252(codePoint)) {
            return;
        }
        QString shown = ShowCodePoint(codePoint);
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
    ShowMessage(parent, QStringLiteral("The text in %1 holds characters that Karvola cannot store: %2")
                            .arg(fieldName, UnstorableCharacters(text).join(QLatin1Char(' '))));
    return false;
}

QString FromFileSystem(std::string_view path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string ToFileSystem(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}
