#pragma once

// Numeric ids shared by every dialog: the answers of message boxes and modal dialogs and the
// two standard buttons. Button 1 is a dialog's default push button, button 2 its Cancel button.

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Labels and other controls that code never addresses.
inline constexpr int IDC_STATIC = -1;
