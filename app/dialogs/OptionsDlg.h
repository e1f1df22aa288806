#pragma once

#include "ui/Dialog.h"

#include <QString>

#include <span>

// The program's options: starting with the session, what closing and hiding do, when the
// vault password is forgotten, what opening a web site does, how long the browser stays locked
// down, and the expiry default of new logon entries. Opening reads the settings; OK checks the
// numbers and writes them; Cancel writes nothing.
class COptionsDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 204;

    static constexpr int IDC_RUN_AT_STARTUP = 1063;         // "StartWhenWindowsStarts"
    static constexpr int IDC_HIDE_ON_CLOSE = 1064;          // "MinimizeOnClose"
    static constexpr int IDC_START_IN_TRAY = 1065;          // "MinimizeOnStart"
    static constexpr int IDC_CLEAR_CLIP_ON_CLOSE = 1066;    // "ClearClipOnClose"
    static constexpr int IDC_CLEAR_ON_SCREEN_SAVER = 1081;  // "ClearPassOnScreenSaver"
    static constexpr int IDC_KEEP_PASSWORDS = 1073;         // "ClearPassOnMinimize" 0
    static constexpr int IDC_CLEAR_AT_ONCE = 1072;          // 1
    static constexpr int IDC_CLEAR_AFTER = 1074;            // 2
    static constexpr int IDC_CLEAR_MINUTES = 1075;
    static constexpr int IDC_POPUP_ON_WEB_LOAD = 1076;  // "PopupOnWebMenu"
    static constexpr int IDC_HIDE_ON_WEB_LOAD = 1077;   // "AutoHideAppWhenLoadURL"
    static constexpr int IDC_AUTO_UNLOCK = 1078;        // "AutoUnlockBrowser" 1
    static constexpr int IDC_UNLOCK_MINUTES = 1079;
    static constexpr int IDC_KEEP_LOCKED = 1080;  // "AutoUnlockBrowser" 0
    static constexpr int IDC_UNLOCK_SECONDS = 1082;
    static constexpr int IDC_NEVER_EXPIRES = 1083;  // "DefaultPassNeverExpires" 1
    static constexpr int IDC_EXPIRES_AFTER = 1084;  // 0
    static constexpr int IDC_EXPIRE_DAYS = 1085;
    static constexpr int IDC_CLEAR_CLIPBOARD_SECONDS = 1086;  // "ClearClipboardTimeSecs"

    explicit COptionsDlg(QWidget* parent = nullptr);
    ~COptionsDlg() override;

    // The integer a box's text starts with: leading blanks and a sign are allowed, no digits
    // gives 0, and a number beyond the range of an int gives the nearest end of that range.
    static int LeadingInteger(const QString& text);

    // Bound to the check boxes 1063 to 1066, 1081, 1076 and 1077.
    int m_bRunAtStartup = 0;
    int m_bHideOnClose = 0;
    int m_bStartInTray = 0;
    int m_bClearClipOnClose = 0;
    int m_bClearOnScreenSaver = 0;
    int m_bPopupOnWebLoad = 0;
    int m_bHideOnWebLoad = 0;
    // Bound to the boxes 1075, 1079, 1082 and 1086.
    QString m_strClearMinutes;
    QString m_strUnlockMinutes;
    QString m_strUnlockSeconds;
    QString m_strClipboardSeconds;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Copies the members to the controls, or the controls to the members.
    void UpdateData(bool fromControls);
    // A radio button of a row was clicked: it is set, the others of the row are cleared, and
    // the boxes of the row follow.
    void OnRadio(int clicked);
    void SetRadioRow(std::span<const int> row, int selected);
};
