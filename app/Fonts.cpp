#include "app/Fonts.h"

#include <mutex>

void InstallFontSubstitutes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Only used when the named face itself is missing, so a system that has the real
        // face keeps it.
        QFont::insertSubstitution(QString::fromLatin1(kTimesNewRoman), QStringLiteral("Liberation Serif"));
    });
}

QFont FaceFont(const QString& face, int points, bool bold, bool italic)
{
    InstallFontSubstitutes();
    QFont font(face);
    font.setPointSize(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    return font;
}
