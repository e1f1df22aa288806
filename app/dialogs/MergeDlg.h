#pragma once

#include "ui/Dialog.h"

#include <QStringList>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// What merging another vault file into the open one would change, as the frame works it out.
struct MergePreview {
    enum class Read { Read, WrongPassword, Failed } read = Read::Failed;
    QString problem;       // Failed: why, for a message
    QStringList changes;   // one line per change ("added: Web sites / Mail")
    bool changed = false;  // anything to write at all
};

// File > "Merge Database...": shows the chosen file, asks for its password where the open
// vault's does not open it, lists what merging it would change and asks to confirm. It writes
// nothing itself: the frame merges through the write road on IDOK.
class CMergeDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 33210;
    static constexpr int IDC_FILE = 1000;
    static constexpr int IDC_PASSWORD = 1001;
    static constexpr int IDC_CHANGES = 1002;

    explicit CMergeDlg(QWidget* parent = nullptr);
    ~CMergeDlg() override;

    // The file to merge, as the file system names it.
    std::string m_strPath;
    // Reads the file with `password` (empty: the open vault's) and works out the merge.
    std::function<MergePreview(const std::string& password)> m_preview;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    // Shows the preview; false when it says nothing can be merged (after saying why).
    bool Show(const MergePreview& preview);

    QLabel* m_pPasswordLabel = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QPlainTextEdit* m_pChanges = nullptr;
    bool m_bListed = false;
};
