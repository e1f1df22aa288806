#pragma once

#include "ui/Dialog.h"

#include <functional>
#include <string>

class CMyButton;
class CMyEdit;

// The small details window that stands on top of every other window while the user logs on
// to a web site: the entry's description, user name and password with buttons to copy them,
// and a button that opens the site. It has no owner, is modeless and is only hidden when the
// user is done; the main frame keeps it until the frame goes.
class CPassPopupDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 202;
    static constexpr int IDC_DESCRIPTION = 1055;
    static constexpr int IDC_USERID = 1056;
    static constexpr int IDC_PASSWORD = 1004;
    static constexpr int IDC_COPY_USERID = 1057;
    static constexpr int IDC_COPY_PASSWORD = 1058;
    static constexpr int IDC_SHOW_PASSWORD = 1059;
    static constexpr int IDC_LOAD_WEB_SITE = 1060;

    // launcher opens an address in the web browser.
    explicit CPassPopupDlg(std::function<void(const std::string&)> launcher);
    ~CPassPopupDlg() override;

    // Makes the window ready to show (colours, fonts, values); it stays hidden.
    void Create();

    // Each stores its value (vault bytes) and moves the three shown values into the fields.
    void SetDescription(const std::string& text);
    void SetUserID(const std::string& text);
    void SetPassword(const std::string& text);
    // Stores the address; the "Load Web Site" button shows only when there is one.
    void SetWebSite(const std::string& url);

    // The vault was forgotten: the window goes, and the user name and password it holds are
    // wiped, so that neither stays on the screen nor behind its copy buttons.
    void HideAndForget();

    // Shows the window in front of the others. Where the session keeps no window above the
    // others (Wayland), it is activated instead, so it comes up in front with the keyboard.
    void ShowOnTop();

    // The window's rectangle to PopupX1, PopupY1, PopupX2, PopupY2, and back. Until a
    // placement is stored the window stands beside the main window (when it shows), else in
    // the bottom-right corner of the screen.
    void SavePlacement();
    void RestorePlacement(const QWidget* mainWindow = nullptr);

    CMyButton* Button(int id) const;

protected:
    bool OnInitDialog() override;
    // "Done" (button 1, Enter), the close box and Escape only hide the window.
    void OnOK() override;
    void OnCancel() override;

private:
    void UpdateData();
    void OnCopyUserID();
    void OnCopyPassword();
    void OnShowPassword();
    void OnLoadWebSite();
    void Forget();

    std::string m_strDescription;
    std::string m_strUserID;
    std::string m_strPassword;
    std::string m_strURL;
    std::function<void(const std::string&)> m_launcher;
    CMyEdit* m_pUserID = nullptr;
    CMyEdit* m_pPassword = nullptr;
};
