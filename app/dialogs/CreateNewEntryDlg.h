#pragma once

#include "app/dialogs/EditorSupport.h"
#include "ui/Dialog.h"

#include <QDateTime>

#include <string>
#include <vector>

class CStrengthMeter;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class VaultFieldReader;

// Creates or edits a logon entry and carries the password generator. In create mode
// (m_strEditEntry empty) the boxes start with the defaults; in edit mode they show the values
// of m_strEditEntry. On IDOK m_strEntry holds the whole finished record. A strength meter under
// the password box rates what it holds, with the entry's own words counted as weak. The
// exclusion list the generator used is remembered on Save; a cancelled dialog keeps nothing.
class CCreateNewEntryDlg : public CDialog {
    Q_OBJECT

public:
    static constexpr int IDD = 135;
    static constexpr int IDC_CATEGORY = 1010;
    static constexpr int IDC_DESCRIPTION = 1011;
    static constexpr int IDC_USER_ID = 1012;
    static constexpr int IDC_PASSWORD = 1004;
    static constexpr int IDC_SHOW_PASSWORD = 1024;
    static constexpr int IDC_VERIFY = 1013;
    static constexpr int IDC_EXPIRES = 1016;
    static constexpr int IDC_NEVER_EXPIRES = 1017;
    static constexpr int IDC_PASSWORD_OLD = 1006;
    static constexpr int IDC_SHOW_PASSWORD_OLD = 1027;
    static constexpr int IDC_URL = 1014;
    static constexpr int IDC_LOCK_DOWN_BROWSER = 1051;
    static constexpr int IDC_NOTES = 1015;
    static constexpr int IDC_USE_UPPER = 1018;
    static constexpr int IDC_USE_LOWER = 1019;
    static constexpr int IDC_USE_DIGITS = 1020;
    static constexpr int IDC_USE_SPECIAL = 1021;
    static constexpr int IDC_EXCLUDE_CHARS = 1022;
    static constexpr int IDC_LENGTH = 1025;
    static constexpr int IDC_GENERATE = 1023;
    static constexpr int IDC_STRENGTH_METER = 33250;
    static constexpr int IDC_USE_WORDS = 33251;
    static constexpr int IDC_WORD_COUNT = 33252;

    // The longest password and verification read from their boxes.
    static constexpr int kMaxPasswordChars = 4027;

    explicit CCreateNewEntryDlg(QWidget* parent = nullptr);
    ~CCreateNewEntryDlg() override;

    QComboBox* m_comboCategory = nullptr;
    std::string m_strCategory;
    std::string m_strDescription;
    std::string m_strUserID;
    QLineEdit* m_editPassword = nullptr;
    QLineEdit* m_editVerify = nullptr;
    // The "PasswordOld" value stored on Save.
    std::string m_strPasswordOld;
    // The entry's password when the editor opened; empty for a new entry.
    std::string m_strPasswordAtOpen;
    // The expiry moment the date picker shows, in local time.
    QDateTime m_dtExpires;
    QDateTimeEdit* m_dateExpires = nullptr;
    int m_bNeverExpires = 0;
    std::string m_strURL;
    std::string m_strNotes;
    int m_bUseUpper = 0;
    int m_bUseLower = 0;
    int m_bUseDigits = 0;
    int m_bUseSpecial = 0;
    std::string m_strExcludeChars;
    // The caller's record list, for the category box; none leaves the box empty.
    const std::vector<std::string>* m_pCategories = nullptr;
    // The wanted password length, as typed.
    std::string m_strLength;
    // The finished record ("<Entry>...</Entry>"), set when the dialog ends with IDOK.
    std::string m_strEntry;
    // The text of the entry being edited ("<Entry>...</Entry>"); empty to create a new one.
    std::string m_strEditEntry;
    // The category shown when the dialog opens.
    std::string m_strSelectedCategory;
    int m_bLockDownBrowser = 1;
    QLineEdit* m_editPasswordOld = nullptr;
    QPushButton* m_btnShowPasswordOld = nullptr;
    CStrengthMeter* m_pStrengthMeter = nullptr;
    // The generator makes a passphrase of m_strWordCount words instead of characters.
    int m_bUseWords = 0;
    std::string m_strWordCount;

    // Escape and closing the window ask before typed changes are thrown away.
    void reject() override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnShowPassword();
    void OnShowPasswordOld();
    void OnNeverExpires();
    void OnGeneratePassword();
    // The passphrase mode of OnGeneratePassword; false when nothing was generated.
    bool GeneratePassphraseInto(std::string& password);
    // What the entry says about itself, from its boxes as they are now (for the meter).
    std::vector<std::string> EntryWordsNow() const;

    void ReadEditEntry();
    // Takes height off the notes box where the whole editor would not fit on the screen.
    void FitNotesToScreen(QPlainTextEdit* notes);
    // Today plus the "DefaultPassExpireInDays" setting, at this time of day.
    QDateTime ExpiryFromToday(const QTime& timeOfDay) const;
    // Boxes to members; what cannot be stored is left to `reader` to name.
    void BoxesToMembers(VaultFieldReader& reader);
    void MembersToBoxes();

    // "Generate password" ran: Save remembers the exclusion list it used.
    bool m_bGenerated = false;
    CEditorChanges m_changes;
};
