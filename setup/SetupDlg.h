#pragma once

#include "install/InstallLocations.h"
#include "ui/Dialog.h"

#include <QFont>
#include <QIcon>
#include <QString>

#include <functional>
#include <string>

class InstallRecord;

// Karvola Setup's one dialog, a wizard of three pages: welcome, the licence agreement, the
// install folder. "Finished" on the last page installs (Install).
class CSetupDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 102;
    static constexpr int IDC_LOGO = 132;
    static constexpr int IDC_BACK = 1000;
    static constexpr int IDC_FOLDER = 1001;
    static constexpr int IDC_BROWSE = 1002;
    static constexpr int IDC_LICENCE = 1003;

    explicit CSetupDlg(QWidget* parent = nullptr);

    // Where the install takes its system folders from (the running process by default).
    void SetInstallSystem(const InstallSystem& system) { m_system = system; }
    // The folder holding the programs to install (the setup program's own by default).
    void SetSourceFolder(const QString& folder) { m_strSourceFolder = folder; }
    // Starts the installed program (LaunchProgram by default); true when it started.
    void SetProgramLauncher(std::function<bool(const QString& path)> launch) { m_launchProgram = std::move(launch); }
    // Opens the online help page after the install; nothing is opened while none is set.
    void SetHelpOpener(std::function<void(const std::string& url)> open) { m_openHelpPage = std::move(open); }

    int Page() const { return m_nPage; }
    const QString& Header() const { return m_strHeader; }
    const QString& InstallFolder() const { return m_strInstallFolder; }

    void ShowWelcomePage();
    void ShowLicencePage();
    void ShowFolderPage();

    // Button 1 ("Next >", "I Agree", "Finished"), button 1000 ("< Back"), button 1002.
    void OnNext();
    void OnBack();
    void OnBrowse();
    // Checks the folder and installs; closes the wizard when the program was copied.
    void Install();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The folder member from the folder box (true) or into it (false).
    void UpdateData(bool save);
    // True for the folders an install must never go to: none, a relative one, "/" and
    // the program-files folder itself.
    bool IsRefusedFolder(const QString& folder) const;
    bool CopyUninstaller(const QString& source, const QString& target);
    // Copies the user guide's files (a page and its pictures) into the target folder,
    // recording the folder and each copy; a missing guide is left out.
    static void CopyGuide(const QString& source, const QString& target, InstallRecord& record);

    QIcon m_hIcon;
    QString m_strInstallFolder;
    QString m_strLicence;
    QFont m_fontLicence;
    int m_nPage = 0;
    QString m_strHeader;

    InstallSystem m_system;
    QString m_strSourceFolder;
    std::function<bool(const QString&)> m_launchProgram;
    std::function<void(const std::string&)> m_openHelpPage;
};
