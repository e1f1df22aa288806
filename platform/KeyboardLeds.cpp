/*
 * Reads Caps Lock from the kernel's LED entries: any matching LED with a positive brightness means
 * on.
 */
#include "platform/KeyboardLeds.h"

#include <QDir>
#include <QFile>
#include <QStringList>

std::optional<bool> CapsLockLedState(const QString& ledsFolder)
{
    const QDir leds(ledsFolder);
    const QStringList names = leds.entryList({QStringLiteral("*::capslock")}, QDir::Dirs | QDir::System);
    if (names.isEmpty())
        return std::nullopt;
    for (const QString& name : names) {
        QFile brightness(leds.filePath(name + QStringLiteral("/brightness")));
        // An unreadable brightness file counts as unlit, so false means only that none was seen
        // lit.
        if (brightness.open(QIODevice::ReadOnly) && brightness.readAll().trimmed().toInt() > 0)
            return true;
    }
    return false;
}
