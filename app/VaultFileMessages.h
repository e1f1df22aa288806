#pragma once

#include <QString>

// What the program tells the user when another program writes the vault file it has open.

// The file changed and the password held no longer opens it.
inline QString VaultNoLongerOpensMessage()
{
    return QStringLiteral(
        "The vault file was changed by another program and no longer opens with the password "
        "you entered. Enter its password again.");
}

// Another writer held the vault's lock longer than a writer waits.
inline QString VaultFileBusyMessage()
{
    return QStringLiteral(
        "Error, another program is changing the database file. Nothing was changed; please try "
        "again in a moment.");
}
