#pragma once

#include "install/InstallLocations.h"
#include "ui/Dialog.h"

#include <QIcon>
#include <QString>

#include <functional>

// Uninstall Karvola's one dialog: "Uninstall" asks for confirmation, ends a running
// Karvola and removes what the installer made, all but the uninstaller's own file.
class CUninstallDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 102;
    static constexpr int IDC_LOGO = 1000;

    explicit CUninstallDlg(QWidget* parent = nullptr);

    // Where the default install folder is taken from (the running process by default).
    void SetInstallSystem(const InstallSystem& system) { m_system = system; }
    // Ends the running Karvola; true when none runs afterwards. By default through the
    // running-instance link: SIGTERM, SIGKILL after a few seconds.
    void SetProgramStopper(std::function<bool()> stop) { m_stopProgram = std::move(stop); }

    const QString& Header() const { return m_strHeader; }

    // Button 1: confirmation, RemoveProduct, then the dialog closes.
    void OnUninstall();
    void RemoveProduct();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_hIcon;
    QString m_strHeader;
    InstallSystem m_system;
    std::function<bool()> m_stopProgram;
};
