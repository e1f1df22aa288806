/*
 * Builds and runs the options dialog: check boxes, three groups of radio buttons and small number
 * boxes, each tied to a stored setting. OnInitDialog reads every setting, turns the values into
 * member flags, strings and the checked radio buttons, and then UpdateData(false) pushes them into
 * the controls. OnOK calls UpdateData(true), parses the numbers with LeadingInteger, checks them
 * and writes the settings back before closing. OnRadio searches the row tables to find the clicked
 * button's row, checks only that button in the row and enables only the boxes that belong to it.
 */
#include "app/dialogs/OptionsDlg.h"

#include "core/SettingsTable.h"
#include "platform/RunAtStartup.h"
#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace {

// The three rows of radio buttons, and the boxes each button enables.
constexpr int kClearRow[] = {COptionsDlg::IDC_KEEP_PASSWORDS, COptionsDlg::IDC_CLEAR_AT_ONCE,
                             COptionsDlg::IDC_CLEAR_AFTER};
// OnRadio finds a clicked button's row by searching these arrays, so a radio button must be listed
// in one of them for clicks on it to take effect.
constexpr int kUnlockRow[] = {COptionsDlg::IDC_AUTO_UNLOCK, COptionsDlg::IDC_KEEP_LOCKED};
constexpr int kExpiryRow[] = {COptionsDlg::IDC_NEVER_EXPIRES, COptionsDlg::IDC_EXPIRES_AFTER};

// What ClearPassOnMinimize's values mean.
constexpr std::uint32_t kKeepPasswords = 0;
// OnInitDialog maps these three stored numbers to the three clear buttons, and OnOK maps the
// buttons back to them.
constexpr std::uint32_t kClearAtOnce = 1;
constexpr std::uint32_t kClearAfterDelay = 2;

// Pixels of space placed before each row, so that it sits indented under its heading.
constexpr int kIndent = 12;

// Plain base-10 text of a stored number, as the boxes show it; 125 gives "125".
QString Decimal(std::uint32_t value)
{
    return QString::number(value);
}

}  // namespace

COptionsDlg::COptionsDlg(QWidget* parent) : CDialog(IDD, parent)
{
    setWindowTitle(QStringLiteral("Karvola - Options"));
    // The minimum size is given in dialog units, 320 by 255, and converted using the base units of
    // the dialog's font.
    setMinimumSize(DialogUnitsToPixels(QSize(320, 255), BaseUnits()));

    auto* column = new QVBoxLayout(this);
    // The keyboard goes through the controls in the order they stand on the screen: each
    // option before the boxes on its line.
    std::vector<QWidget*> tabOrder;
    // Headings go straight into the column and stay out of the tab chain.
    const auto heading = [&](const char* text) {
        QLabel* label = AddLabel(QString::fromLatin1(text));
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        column->addWidget(label);
    };
    // A row indented under its heading: the control, then its boxes with their labels.
    const auto row = [&](QWidget* control, std::initializer_list<std::pair<int, const char*>> boxes = {}) {
        // Rows join the tab chain in the order row is called: the control first, then each box
        // from left to right.
        auto* line = new QHBoxLayout;
        line->addSpacing(kIndent);
        line->addWidget(control);
        tabOrder.push_back(control);
        for (const auto& [id, label] : boxes) {
            QLineEdit* box = AddEdit(id);
            // Each box is capped at 30 dialog units wide.
            box->setMaximumWidth(MapDialogRect(QRect(0, 0, 30, 12)).width());
            line->addWidget(box);
            tabOrder.push_back(box);
            QLabel* caption = AddLabel(QString::fromLatin1(label));
            caption->setBuddy(box);
            line->addWidget(caption);
        }
        line->addStretch();
        column->addLayout(line);
    };
    // The radio buttons under one heading are one group: the arrow keys choose among them.
    QButtonGroup* group = nullptr;
    // Adds the button to whichever group is current, so group must be set before the first radio
    // call under each heading, as the lines that create a new QButtonGroup do.
    const auto radio = [&](int id, const char* text) {
        auto* button = new QRadioButton(QString::fromLatin1(text), this);
        group->addButton(button);
        RegisterControl(id, button);
        // Clicks go through OnRadio, which also enables or disables the boxes of the row.
        connect(button, &QRadioButton::clicked, this, [this, id] { OnRadio(id); });
        return button;
    };

    heading("Auto run and notification area settings");
    row(AddCheckBox(IDC_RUN_AT_STARTUP, QStringLiteral("Automatically &run when you log in")));
    row(AddCheckBox(IDC_HIDE_ON_CLOSE, QStringLiteral("&Keep icon in the notification area when closed")));
    row(AddCheckBox(IDC_START_IN_TRAY, QStringLiteral("Only &load icon in the notification area when started")));
    row(AddCheckBox(IDC_CLEAR_CLIP_ON_CLOSE,
                    QStringLiteral("Empty passwords from memory when application is cl&osed")));
    row(AddCheckBox(IDC_CLEAR_ON_SCREEN_SAVER,
                    QStringLiteral("Empty passwords from memory when screen sa&ver activated")));
    {
        // The label comes first here: the box ends the line.
        QLabel* caption = AddLabel(QStringLiteral("Clear clip&board after (seconds)"));
        QLineEdit* seconds = AddEdit(IDC_CLEAR_CLIPBOARD_SECONDS);
        seconds->setMaximumWidth(MapDialogRect(QRect(0, 0, 30, 12)).width());
        caption->setBuddy(seconds);
        // Only the box joins the tab chain; the label reaches it through its mnemonic, as the
        // box's buddy.
        tabOrder.push_back(seconds);
        auto* line = new QHBoxLayout;
        line->addSpacing(kIndent);
        line->addWidget(caption);
        line->addWidget(seconds);
        line->addStretch();
        column->addLayout(line);
    }

    heading("Empty passwords when minimized to the notification area");
    // A new group for each heading keeps the three rows apart: choosing a button in one row never
    // unchecks a button in another.
    group = new QButtonGroup(this);
    row(radio(IDC_KEEP_PASSWORDS, "Do &not empty passwords from memory when in the notification area"));
    row(radio(IDC_CLEAR_AT_ONCE, "&Empty passwords from memory when in the notification area"));
    row(radio(IDC_CLEAR_AFTER, "Empty passwords from memory when in the notification area a&fter"),
        {{IDC_CLEAR_MINUTES, "m&inutes"}});

    heading("Web browser settings");
    row(AddCheckBox(IDC_POPUP_ON_WEB_LOAD, QStringLiteral("Popup &password dialog when loading a web site")));
    row(AddCheckBox(IDC_HIDE_ON_WEB_LOAD, QStringLiteral("&Hide in the notification area when loading a web site")));

    heading("Web browser lock down settings when loading selected web sites");
    group = new QButtonGroup(this);
    // This row has two boxes; OnInitDialog splits the stored seconds between them, and OnOK adds
    // them back together.
    row(radio(IDC_AUTO_UNLOCK, "Automatically restore default browser security settings af&ter"),
        {{IDC_UNLOCK_MINUTES, "min&utes"}, {IDC_UNLOCK_SECONDS, "&secs"}});
    row(radio(IDC_KEEP_LOCKED, "Leave bro&wser secure until I restore it"));

    heading("New entry settings");
    group = new QButtonGroup(this);
    row(radio(IDC_NEVER_EXPIRES, "Password never e&xpires as default for new entries "));
    row(radio(IDC_EXPIRES_AFTER, "Passwor&d expires after"), {{IDC_EXPIRE_DAYS, "d&ays for new entries"}});

    column->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // OK and Cancel close the tab chain.
    for (QPushButton* button :
         {AddPushButton(IDOK, QStringLiteral("OK")), AddPushButton(IDCANCEL, QStringLiteral("Cancel"))}) {
        buttons->addWidget(button);
        tabOrder.push_back(button);
    }
    column->addLayout(buttons);
    // Links each control to the next one; the last control, Cancel, is not linked back to the
    // first.
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    SetDefaultButton(IDOK);
}

COptionsDlg::~COptionsDlg() = default;

// Skips leading spaces and the control characters from tab through carriage return, takes one
// optional sign, then reads digits up to the first non-digit. Text with no digits gives 0, and
// values out of range are clamped to int. Examples: "  -12abc" gives -12, "abc" gives 0, and
// "99999999999" gives 2147483647.
int COptionsDlg::LeadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() &&
           (text[i] == QLatin1Char(' ') || (text[i] >= QLatin1Char('\t') && text[i] <= QLatin1Char('\r'))))
        ++i;
    // A sign followed by no digits still gives 0, as for "-".
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Accumulated to one past the largest int, where it stops growing.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        value = std::min(value * 10 + (text[i].unicode() - u'0'), kLimit);
    // 2147483648 negated is the smallest int, so "-99999999999" gives exactly -2147483648.
    if (negative)
        return static_cast<int>(-value);
    // A positive value one past the limit is brought back to 2147483647.
    return static_cast<int>(std::min<std::int64_t>(value, std::numeric_limits<int>::max()));
}

// A selected value of 0 unchecks every button in the row.
void COptionsDlg::SetRadioRow(std::span<const int> row, int selected)
{
    for (const int id : row)
        CheckDlgButton(id, id == selected);
}

bool COptionsDlg::OnInitDialog()
{
    // Every setting is read first; the lines below only convert the values.
    const std::uint32_t hideOnClose = ReadSettingDword(Setting::MinimizeOnClose);
    const std::uint32_t runAtStartup = ReadSettingDword(Setting::StartWhenWindowsStarts);
    const std::uint32_t startInTray = ReadSettingDword(Setting::MinimizeOnStart);
    const std::uint32_t clearClipOnClose = ReadSettingDword(Setting::ClearClipOnClose);
    const std::uint32_t clearMode = ReadSettingDword(Setting::ClearPassOnMinimize);
    const std::uint32_t clearMinutes = ReadSettingDword(Setting::ClearPassOnMinimizeTimeMins);
    const std::uint32_t popupOnWebLoad = ReadSettingDword(Setting::PopupOnWebMenu);
    const std::uint32_t hideOnWebLoad = ReadSettingDword(Setting::AutoHideAppWhenLoadURL);
    const std::uint32_t autoUnlock = ReadSettingDword(Setting::AutoUnlockBrowser);
    const std::uint32_t unlockSeconds = ReadSettingDword(Setting::AutoUnlockBrowserTimeSecs);
    const std::uint32_t neverExpires = ReadSettingDword(Setting::DefaultPassNeverExpires);
    const std::uint32_t expireDays = ReadSettingDword(Setting::DefaultPassExpireInDays);
    const std::uint32_t clearOnScreenSaver = ReadSettingDword(Setting::ClearPassOnScreenSaver);
    const std::uint32_t clipboardSeconds = ReadSettingDword(Setting::ClearClipboardTimeSecs);

    // A box is ticked only by a stored 1.
    m_bHideOnClose = hideOnClose == 1;
    m_bRunAtStartup = runAtStartup == 1;
    m_bStartInTray = startInTray == 1;
    m_bClearClipOnClose = clearClipOnClose == 1;
    m_bPopupOnWebLoad = popupOnWebLoad == 1;
    m_bHideOnWebLoad = hideOnWebLoad == 1;
    m_bClearOnScreenSaver = clearOnScreenSaver == 1;

    m_strClearMinutes = Decimal(clearMinutes);
    // The stored delay is in seconds and is split over two boxes: 125 shows as 2 minutes and 5
    // seconds.
    m_strUnlockMinutes = Decimal(unlockSeconds / 60);
    m_strUnlockSeconds = Decimal(unlockSeconds % 60);
    m_strClipboardSeconds = Decimal(clipboardSeconds);

    // A mode of no known value selects none of the three and leaves the minutes box enabled.
    const int clearRadio = clearMode == kKeepPasswords     ? IDC_KEEP_PASSWORDS
                           : clearMode == kClearAtOnce     ? IDC_CLEAR_AT_ONCE
                           : clearMode == kClearAfterDelay ? IDC_CLEAR_AFTER
                                                           : 0;
    SetRadioRow(kClearRow, clearRadio);
    EnableDlgItem(IDC_CLEAR_MINUTES, clearRadio == 0 || clearRadio == IDC_CLEAR_AFTER);

    const bool unlock = autoUnlock == 1;
    // Any stored value other than 1, including 0, selects the leave-secure button and disables
    // both delay boxes.
    SetRadioRow(kUnlockRow, unlock ? IDC_AUTO_UNLOCK : IDC_KEEP_LOCKED);
    EnableDlgItem(IDC_UNLOCK_MINUTES, unlock);
    EnableDlgItem(IDC_UNLOCK_SECONDS, unlock);

    // The days box is not in UpdateData's table, so it is filled here directly.
    SetDlgItemText(IDC_EXPIRE_DAYS, Decimal(expireDays));
    const bool never = neverExpires == 1;
    // Only a stored 1 means never expires; any other value selects the days button and enables its
    // box.
    SetRadioRow(kExpiryRow, never ? IDC_NEVER_EXPIRES : IDC_EXPIRES_AFTER);
    EnableDlgItem(IDC_EXPIRE_DAYS, !never);

    // Pushes the member flags and strings into the controls, so it must come after the assignments
    // above.
    UpdateData(false);
    return CDialog::OnInitDialog();
}

// Copies between members and controls in the direction fromControls gives: true reads each check
// box as 1 or 0 and each box's text into its string, and false writes them out. Radio buttons and
// the days box are in neither table; OnInitDialog sets them and OnOK reads them directly.
void COptionsDlg::UpdateData(bool fromControls)
{
    const struct {
        int id;
        int* flag;
    } boxes[] = {
        {IDC_RUN_AT_STARTUP, &m_bRunAtStartup},
        {IDC_HIDE_ON_CLOSE, &m_bHideOnClose},
        {IDC_START_IN_TRAY, &m_bStartInTray},
        {IDC_CLEAR_CLIP_ON_CLOSE, &m_bClearClipOnClose},
        {IDC_POPUP_ON_WEB_LOAD, &m_bPopupOnWebLoad},
        {IDC_HIDE_ON_WEB_LOAD, &m_bHideOnWebLoad},
        {IDC_CLEAR_ON_SCREEN_SAVER, &m_bClearOnScreenSaver},
    };
    const struct {
        int id;
        QString* text;
    } texts[] = {
        {IDC_CLEAR_MINUTES, &m_strClearMinutes},
        {IDC_UNLOCK_MINUTES, &m_strUnlockMinutes},
        {IDC_UNLOCK_SECONDS, &m_strUnlockSeconds},
        {IDC_CLEAR_CLIPBOARD_SECONDS, &m_strClipboardSeconds},
    };
    for (const auto& box : boxes) {
        if (fromControls)
            *box.flag = IsDlgButtonChecked(box.id) ? 1 : 0;
        else
            CheckDlgButton(box.id, *box.flag != 0);
    }
    for (const auto& text : texts) {
        if (fromControls)
            *text.text = GetDlgItemText(text.id);
        else
            SetDlgItemText(text.id, *text.text);
    }
}

// Only the row that holds the clicked id is changed; an id that is in no row does nothing.
void COptionsDlg::OnRadio(int clicked)
{
    const auto inRow = [clicked](const auto& row) {
        return std::find(std::begin(row), std::end(row), clicked) != std::end(row);
    };
    if (inRow(kClearRow)) {
        SetRadioRow(kClearRow, clicked);
        // The minutes box can be used only while the delayed button is chosen.
        EnableDlgItem(IDC_CLEAR_MINUTES, clicked == IDC_CLEAR_AFTER);
    } else if (inRow(kUnlockRow)) {
        SetRadioRow(kUnlockRow, clicked);
        EnableDlgItem(IDC_UNLOCK_MINUTES, clicked == IDC_AUTO_UNLOCK);
        EnableDlgItem(IDC_UNLOCK_SECONDS, clicked == IDC_AUTO_UNLOCK);
    } else if (inRow(kExpiryRow)) {
        SetRadioRow(kExpiryRow, clicked);
        EnableDlgItem(IDC_EXPIRE_DAYS, clicked == IDC_EXPIRES_AFTER);
    }
}

// Checks and writes are interleaved group by group; each refusal shows a message, moves focus to
// the box concerned and returns without EndDialog.
void COptionsDlg::OnOK()
{
    UpdateData(true);

    // Checked before anything is written, so that a refusal leaves every setting as it was.
    const int clipboardSeconds = LeadingInteger(m_strClipboardSeconds);
    if (clipboardSeconds < 0) {
        ShowMessage(this, QStringLiteral("Please enter a value of 0 or greater for 'Clear clipboard after (seconds)'"));
        GotoDlgCtrl(IDC_CLEAR_CLIPBOARD_SECONDS);
        return;
    }

    // Stays kKeepPasswords whenever neither of the other two buttons is checked.
    std::uint32_t clearMode = kKeepPasswords;
    if (IsDlgButtonChecked(IDC_CLEAR_AT_ONCE)) {
        clearMode = kClearAtOnce;
    } else if (IsDlgButtonChecked(IDC_CLEAR_AFTER)) {
        // For example, "0" and "abc" both give 0 and are refused, while "15 min" gives 15.
        const int minutes = LeadingInteger(m_strClearMinutes);
        if (minutes < 1) {
            ShowMessage(this, QStringLiteral("Please enter a value of 1 or greater for 'Empty passwords from memory "
                                             "when in the notification area after x minutes'"));
            GotoDlgCtrl(IDC_CLEAR_MINUTES);
            return;
        }
        // The minutes are written only in delay mode; in the other modes the stored minutes are
        // left as they were.
        WriteSettingDword(Setting::ClearPassOnMinimizeTimeMins, static_cast<std::uint32_t>(minutes));
        clearMode = kClearAfterDelay;
    }
    WriteSettingDword(Setting::ClearPassOnMinimize, clearMode);

    const bool unlock = IsDlgButtonChecked(IDC_AUTO_UNLOCK);
    if (unlock) {
        // Worked out in 64 bits: minutes of any size never wrap round into a small delay.
        const std::int64_t seconds =
            std::int64_t{60} * LeadingInteger(m_strUnlockMinutes) + LeadingInteger(m_strUnlockSeconds);
        // Example: 2 minutes and 5 secs give 125; -1 minutes and 30 secs give -30 and are refused.
        if (seconds < 1) {
            ShowMessage(this, QStringLiteral("Please enter a value of 1 or greater for 'Automatically restore default "
                                             "browser security settings after x minutes x secs'"));
            // Back into the box that made the delay too short: negative seconds, else the minutes.
            const bool secondsWrong = LeadingInteger(m_strUnlockMinutes) >= 0 && LeadingInteger(m_strUnlockSeconds) < 0;
            // With -1 minutes and 30 secs the minutes are negative, so focus goes to the minutes
            // box.
            GotoDlgCtrl(secondsWrong ? IDC_UNLOCK_SECONDS : IDC_UNLOCK_MINUTES);
            return;
        }
        // A very large minutes entry such as 2147483647 gives more seconds than 32 bits can hold,
        // so 4294967295 is stored.
        WriteSettingDword(Setting::AutoUnlockBrowserTimeSecs, static_cast<std::uint32_t>(std::min<std::int64_t>(
                                                                  seconds, std::numeric_limits<std::uint32_t>::max())));
    }
    // The flag is written even when unlock is off; the stored delay is then left as it was.
    WriteSettingDword(Setting::AutoUnlockBrowser, unlock ? 1 : 0);

    WriteSettingDword(Setting::MinimizeOnClose, m_bHideOnClose ? 1 : 0);
    WriteSettingDword(Setting::StartWhenWindowsStarts, m_bRunAtStartup ? 1 : 0);
    // Reports its own failure; the other options are written all the same.
    SetRunAtStartup(m_bRunAtStartup != 0);
    WriteSettingDword(Setting::MinimizeOnStart, m_bStartInTray ? 1 : 0);
    WriteSettingDword(Setting::ClearClipOnClose, m_bClearClipOnClose ? 1 : 0);
    WriteSettingDword(Setting::PopupOnWebMenu, m_bPopupOnWebLoad ? 1 : 0);
    WriteSettingDword(Setting::AutoHideAppWhenLoadURL, m_bHideOnWebLoad ? 1 : 0);
    WriteSettingDword(Setting::ClearPassOnScreenSaver, m_bClearOnScreenSaver ? 1 : 0);
    // Already checked to be 0 or more, so the cast keeps its value.
    WriteSettingDword(Setting::ClearClipboardTimeSecs, static_cast<std::uint32_t>(clipboardSeconds));

    // Choosing never expires writes only the flag; the stored days are left as they were.
    if (IsDlgButtonChecked(IDC_NEVER_EXPIRES)) {
        WriteSettingDword(Setting::DefaultPassNeverExpires, 1);
    } else {
        WriteSettingDword(Setting::DefaultPassNeverExpires, 0);
        // The days are read from the box directly, because UpdateData does not carry them.
        WriteSettingDword(Setting::DefaultPassExpireInDays,
                          static_cast<std::uint32_t>(LeadingInteger(GetDlgItemText(IDC_EXPIRE_DAYS))));
    }
    // Reached only when every check above has passed.
    EndDialog(IDOK);
}
