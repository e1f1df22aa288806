// The options dialog: what it shows from the settings store, its rows of radio buttons, what OK
// writes (and refuses), the autostart entry, and Cancel writing nothing.

#include "AppTestSupport.h"

#include "app/AppMessages.h"
#include "app/MainFrame.h"
#include "app/Resources.h"
#include "app/dialogs/OptionsDlg.h"
#include "core/SettingsTable.h"
#include "platform/PlatformMessages.h"
#include "platform/RunAtStartup.h"
#include "ui/MessageBox.h"
#include "ui/UiScript.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include <functional>
#include <map>

using namespace apptest;

namespace {

using D = COptionsDlg;

// Text the script expects when OK refuses the clear-minutes box. It is shared by every value in
// ClearMinutesBelowOneWriteNothing.
const QString kClearMinutesRefused = QStringLiteral(
    "Please enter a value of 1 or greater for 'Empty passwords from memory when in the notification area after x "
    "minutes'");
// Text expected when OK refuses the unlock delay. UnlockDelayTest expects it only for the cases
// whose stored value is empty.
const QString kUnlockDelayRefused = QStringLiteral(
    "Please enter a value of 1 or greater for 'Automatically restore default browser security settings after x "
    "minutes x secs'");
// Text expected when the autostart entry cannot be written.
// AFailedRegistrationIsReportedAndOkGoesOn causes this by putting a folder at the entry path.
const QString kRunAtStartupFailed =
    QStringLiteral("Error, failed to change the setting that starts Karvola with the desktop session.");

// A value the dialog never writes: a setting read with it was not written.
constexpr std::uint32_t kUnwritten = 0xDEADBEEF;

// Reads a setting with kUnwritten as the fallback, so a setting the dialog skipped reads back as
// kUnwritten rather than as a default that could match a real value.
std::uint32_t Stored(const DwordSetting& setting)
{
    return ReadSettingDword(setting.name, kUnwritten);
}

// Fixture for every dialog test. Each test starts and ends with no autostart entry, whether the
// last test left it as a file or as a folder.
class OptionsTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Routes the platform layer's messages to message boxes, where the script's ExpectMessage
        // and Messages checks can see them.
        RoutePlatformMessagesToMessageBoxes();
        // Both a file and a folder are cleared. RunAtStartupFollowsTheBox leaves a file at this
        // path and AFailedRegistrationIsReportedAndOkGoesOn leaves a folder, and either would
        // change what OK does with the entry.
        QFile::remove(QString::fromStdString(AutostartEntryPath()));
        QDir(QString::fromStdString(AutostartEntryPath())).removeRecursively();
    }

    void TearDown() override
    {
        // Sets the message sink back to empty so the routing set in SetUp does not reach later
        // tests.
        SetMessageSink({});
        QFile::remove(QString::fromStdString(AutostartEntryPath()));
        QDir(QString::fromStdString(AutostartEntryPath())).removeRecursively();
    }

    // Runs the dialog with handler standing in for the user; the code it ended with.
    static int Run(UiScript& script, std::function<void(D&)> handler)
    {
        // The handler is registered before DoModal because DoModal does not return until the
        // dialog ends. The handler must end it with OK or Cancel.
        script.OnDialogAs<D>(D::IDD, std::move(handler));
        COptionsDlg dialog;
        return dialog.DoModal();
    }

    // Raw bytes of the settings file. Comparing them before and after shows that nothing at all
    // was written, not just the settings a test reads back.
    std::string StoreBytes() const { return ReadBytes(m_settingsDir.filePath(QStringLiteral("registry"))); }

    // isFile is false for the folder made by the failed-registration test, so that folder does not
    // count as an entry.
    static bool AutostartEntryExists() { return QFileInfo(QString::fromStdString(AutostartEntryPath())).isFile(); }
};

TEST_F(OptionsTest, EmptyStoreShowsTheDefaults)
{
    UiScript script;
    Run(script, [](D& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Karvola - Options"));
        // Each control's text with nothing stored. The number boxes show 15, 2, 0, 30 and 10. The
        // trailing space after "new entries " is part of the expected label.
        const std::map<int, const char*> texts = {
            {D::IDC_RUN_AT_STARTUP, "Automatically run when you log in"},
            {D::IDC_HIDE_ON_CLOSE, "Keep icon in the notification area when closed"},
            {D::IDC_START_IN_TRAY, "Only load icon in the notification area when started"},
            {D::IDC_CLEAR_CLIP_ON_CLOSE, "Empty passwords from memory when application is closed"},
            {D::IDC_CLEAR_ON_SCREEN_SAVER, "Empty passwords from memory when screen saver activated"},
            {D::IDC_KEEP_PASSWORDS, "Do not empty passwords from memory when in the notification area"},
            {D::IDC_CLEAR_AT_ONCE, "Empty passwords from memory when in the notification area"},
            {D::IDC_CLEAR_AFTER, "Empty passwords from memory when in the notification area after"},
            {D::IDC_POPUP_ON_WEB_LOAD, "Popup password dialog when loading a web site"},
            {D::IDC_HIDE_ON_WEB_LOAD, "Hide in the notification area when loading a web site"},
            {D::IDC_AUTO_UNLOCK, "Automatically restore default browser security settings after"},
            {D::IDC_KEEP_LOCKED, "Leave browser secure until I restore it"},
            {D::IDC_NEVER_EXPIRES, "Password never expires as default for new entries "},
            {D::IDC_EXPIRES_AFTER, "Password expires after"},
            {IDOK, "OK"},
            {IDCANCEL, "Cancel"},
            // The boxes, with what an empty store puts in them.
            {D::IDC_CLEAR_MINUTES, "15"},
            {D::IDC_UNLOCK_MINUTES, "2"},
            {D::IDC_UNLOCK_SECONDS, "0"},
            {D::IDC_EXPIRE_DAYS, "30"},
            {D::IDC_CLEAR_CLIPBOARD_SECONDS, "10"},
        };
        // Streaming the id after a failed EXPECT names the control that differs.
        for (const auto& [id, text] : texts)
            EXPECT_EQ(d.GetDlgItemText(id), QString::fromLatin1(text)) << id;
        EXPECT_TRUE(d.GetDlgItem(D::IDC_CLEAR_ON_SCREEN_SAVER)->isVisibleTo(&d));
        // The group titles and unit captions have no ids here, so they are found by text among all
        // the dialog's labels.
        const QStringList labels = LabelTexts(d);
        for (const char* label :
             {"Auto run and notification area settings", "Empty passwords when minimized to the notification area",
              "Web browser settings", "Web browser lock down settings when loading selected web sites",
              "New entry settings", "minutes", "secs", "days for new entries", "Clear clipboard after (seconds)"})
            EXPECT_TRUE(labels.contains(QString::fromLatin1(label))) << label;

        // Default ticks. In each radio row exactly one button is set: clear after, auto unlock and
        // expires after.
        const std::map<int, bool> checked = {
            {D::IDC_RUN_AT_STARTUP, false},       {D::IDC_HIDE_ON_CLOSE, false},  {D::IDC_START_IN_TRAY, false},
            {D::IDC_CLEAR_CLIP_ON_CLOSE, true},   {D::IDC_KEEP_PASSWORDS, false}, {D::IDC_CLEAR_AT_ONCE, false},
            {D::IDC_CLEAR_ON_SCREEN_SAVER, true}, {D::IDC_CLEAR_AFTER, true},     {D::IDC_POPUP_ON_WEB_LOAD, true},
            {D::IDC_HIDE_ON_WEB_LOAD, false},     {D::IDC_AUTO_UNLOCK, true},     {D::IDC_KEEP_LOCKED, false},
            {D::IDC_NEVER_EXPIRES, false},        {D::IDC_EXPIRES_AFTER, true},
        };
        for (const auto& [id, on] : checked)
            EXPECT_EQ(d.IsDlgButtonChecked(id), on) << id;
        // All four number boxes are enabled because the default radio in each row is the one that
        // owns a box.
        for (const int box : {D::IDC_CLEAR_MINUTES, D::IDC_UNLOCK_MINUTES, D::IDC_UNLOCK_SECONDS, D::IDC_EXPIRE_DAYS})
            EXPECT_TRUE(d.GetDlgItem(box)->isEnabled()) << box;
        // Cancel ends the dialog so DoModal returns, and it keeps the empty store unwritten.
        d.PressButton(IDCANCEL);
    });
    ExpectNoProblems(script);
}

// One opening scenario: the settings written before the dialog opens, then the expected tick,
// enabled state and text of each listed control. name becomes the test's name.
struct OpeningCase {
    const char* name;
    std::vector<std::pair<DwordSetting, std::uint32_t>> stored;
    std::vector<int> checked;
    std::vector<int> unchecked;
    std::vector<int> enabled;
    std::vector<int> disabled;
    std::vector<std::pair<int, const char*>> texts;
};

// googletest calls PrintTo when it prints a parameter in failure output, so the case name is shown
// instead of the struct's bytes.
void PrintTo(const OpeningCase& c, std::ostream* out)
{
    *out << c.name;
}

class OptionsOpeningTest : public OptionsTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(OptionsOpeningTest, ShowsTheStore)
{
    const OpeningCase& c = GetParam();
    // Written before Run, because the dialog reads the store when it opens.
    for (const auto& [setting, value] : c.stored)
        WriteSettingDword(setting, value);
    UiScript script;
    Run(script, [&c](D& d) {
        for (const int id : c.checked)
            EXPECT_TRUE(d.IsDlgButtonChecked(id)) << id;
        for (const int id : c.unchecked)
            EXPECT_FALSE(d.IsDlgButtonChecked(id)) << id;
        for (const int id : c.enabled)
            EXPECT_TRUE(d.GetDlgItem(id)->isEnabled()) << id;
        for (const int id : c.disabled)
            EXPECT_FALSE(d.GetDlgItem(id)->isEnabled()) << id;
        for (const auto& [id, text] : c.texts)
            EXPECT_EQ(d.GetDlgItemText(id), QString::fromLatin1(text)) << id;
        d.PressButton(IDCANCEL);
    });
    ExpectNoProblems(script);
}

// In BoxesTickOnlyForOne, 2 and 5 leave their boxes unticked just as 0 does, so only a stored 1
// ticks a box. In BrowserLeftLocked, 90 seconds shows as 90 / 60 = 1 minute and 90 % 60 = 30
// seconds. In LargestDelayAsUnsigned, a mode of 2 selects keep locked like 0 does. The delay
// 0xFFFFFFFF = 4294967295 seconds is 71582788 * 60 = 4294967280 plus 15, which shows the value was
// read as unsigned. A disabled box still shows its stored number, as the 40 minutes and 0 days
// cases show. An unknown clear mode of 7 selects no button and leaves the minutes box enabled.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsOpeningTest,
    ::testing::Values(OpeningCase{"BoxesTickOnlyForOne",
                                  {{Setting::MinimizeOnClose, 2},
                                   {Setting::StartWhenWindowsStarts, 1},
                                   {Setting::MinimizeOnStart, 1},
                                   {Setting::ClearClipOnClose, 0},
                                   {Setting::PopupOnWebMenu, 5},
                                   {Setting::AutoHideAppWhenLoadURL, 1},
                                   {Setting::ClearPassOnScreenSaver, 2}},
                                  {D::IDC_RUN_AT_STARTUP, D::IDC_START_IN_TRAY, D::IDC_HIDE_ON_WEB_LOAD},
                                  {D::IDC_HIDE_ON_CLOSE, D::IDC_CLEAR_CLIP_ON_CLOSE, D::IDC_POPUP_ON_WEB_LOAD,
                                   D::IDC_CLEAR_ON_SCREEN_SAVER},
                                  {},
                                  {},
                                  {}},
                      OpeningCase{"ClipboardNeverCleared",
                                  {{Setting::ClearClipboardTimeSecs, 0}},
                                  {D::IDC_CLEAR_ON_SCREEN_SAVER},
                                  {},
                                  {D::IDC_CLEAR_CLIPBOARD_SECONDS},
                                  {},
                                  {{D::IDC_CLEAR_CLIPBOARD_SECONDS, "0"}}},
                      OpeningCase{"KeepPasswords",
                                  {{Setting::ClearPassOnMinimize, 0}, {Setting::ClearPassOnMinimizeTimeMins, 40}},
                                  {D::IDC_KEEP_PASSWORDS},
                                  {D::IDC_CLEAR_AT_ONCE, D::IDC_CLEAR_AFTER},
                                  {},
                                  {D::IDC_CLEAR_MINUTES},
                                  {{D::IDC_CLEAR_MINUTES, "40"}}},
                      OpeningCase{"ClearAtOnce",
                                  {{Setting::ClearPassOnMinimize, 1}},
                                  {D::IDC_CLEAR_AT_ONCE},
                                  {D::IDC_KEEP_PASSWORDS, D::IDC_CLEAR_AFTER},
                                  {},
                                  {D::IDC_CLEAR_MINUTES},
                                  {}},
                      OpeningCase{"UnknownModeSelectsNone",
                                  {{Setting::ClearPassOnMinimize, 7}},
                                  {},
                                  {D::IDC_KEEP_PASSWORDS, D::IDC_CLEAR_AT_ONCE, D::IDC_CLEAR_AFTER},
                                  {D::IDC_CLEAR_MINUTES},
                                  {},
                                  {}},
                      OpeningCase{"BrowserLeftLocked",
                                  {{Setting::AutoUnlockBrowser, 0}, {Setting::AutoUnlockBrowserTimeSecs, 90}},
                                  {D::IDC_KEEP_LOCKED},
                                  {D::IDC_AUTO_UNLOCK},
                                  {},
                                  {D::IDC_UNLOCK_MINUTES, D::IDC_UNLOCK_SECONDS},
                                  {{D::IDC_UNLOCK_MINUTES, "1"}, {D::IDC_UNLOCK_SECONDS, "30"}}},
                      OpeningCase{"LargestDelayAsUnsigned",
                                  {{Setting::AutoUnlockBrowser, 2}, {Setting::AutoUnlockBrowserTimeSecs, 0xFFFFFFFF}},
                                  {D::IDC_KEEP_LOCKED},
                                  {D::IDC_AUTO_UNLOCK},
                                  {},
                                  {D::IDC_UNLOCK_MINUTES},
                                  {{D::IDC_UNLOCK_MINUTES, "71582788"}, {D::IDC_UNLOCK_SECONDS, "15"}}},
                      OpeningCase{"NeverExpires",
                                  {{Setting::DefaultPassNeverExpires, 1}, {Setting::DefaultPassExpireInDays, 0}},
                                  {D::IDC_NEVER_EXPIRES},
                                  {D::IDC_EXPIRES_AFTER},
                                  {},
                                  {D::IDC_EXPIRE_DAYS},
                                  {{D::IDC_EXPIRE_DAYS, "0"}}}),
    [](const ::testing::TestParamInfo<OpeningCase>& testInfo) { return std::string(testInfo.param.name); });

// Each radio button sets itself, clears the other buttons of its own row and enables or disables
// that row's number boxes. Buttons in other rows are not checked.
TEST_F(OptionsTest, RadioButtonsSetTheirRowAndItsBoxes)
{
    struct Click {
        int clicked;
        std::vector<int> cleared;
        std::vector<int> enabled;
        std::vector<int> disabled;
    };
    // Three rows: clear mode (box CLEAR_MINUTES), browser unlock (boxes UNLOCK_MINUTES and
    // UNLOCK_SECONDS) and expiry (box EXPIRE_DAYS). Only the option that owns a box enables it.
    const std::vector<Click> clicks = {
        {D::IDC_KEEP_PASSWORDS, {D::IDC_CLEAR_AT_ONCE, D::IDC_CLEAR_AFTER}, {}, {D::IDC_CLEAR_MINUTES}},
        {D::IDC_CLEAR_AT_ONCE, {D::IDC_KEEP_PASSWORDS, D::IDC_CLEAR_AFTER}, {}, {D::IDC_CLEAR_MINUTES}},
        {D::IDC_CLEAR_AFTER, {D::IDC_KEEP_PASSWORDS, D::IDC_CLEAR_AT_ONCE}, {D::IDC_CLEAR_MINUTES}, {}},
        {D::IDC_KEEP_LOCKED, {D::IDC_AUTO_UNLOCK}, {}, {D::IDC_UNLOCK_MINUTES, D::IDC_UNLOCK_SECONDS}},
        {D::IDC_AUTO_UNLOCK, {D::IDC_KEEP_LOCKED}, {D::IDC_UNLOCK_MINUTES, D::IDC_UNLOCK_SECONDS}, {}},
        {D::IDC_NEVER_EXPIRES, {D::IDC_EXPIRES_AFTER}, {}, {D::IDC_EXPIRE_DAYS}},
        {D::IDC_EXPIRES_AFTER, {D::IDC_NEVER_EXPIRES}, {D::IDC_EXPIRE_DAYS}, {}},
    };
    UiScript script;
    Run(script, [&clicks](D& d) {
        for (const Click& click : clicks) {
            // Twice: clicking a set button leaves it set.
            for (int round = 0; round < 2; ++round) {
                d.PressButton(click.clicked);
                EXPECT_TRUE(d.IsDlgButtonChecked(click.clicked)) << click.clicked;
                for (const int id : click.cleared)
                    EXPECT_FALSE(d.IsDlgButtonChecked(id)) << click.clicked << " clears " << id;
                for (const int id : click.enabled)
                    EXPECT_TRUE(d.GetDlgItem(id)->isEnabled()) << click.clicked << " enables " << id;
                for (const int id : click.disabled)
                    EXPECT_FALSE(d.GetDlgItem(id)->isEnabled()) << click.clicked << " disables " << id;
            }
        }
        d.PressButton(IDCANCEL);
    });
    ExpectNoProblems(script);
}

TEST_F(OptionsTest, OkWritesEverySetting)
{
    UiScript script;
    const int code = Run(script, [](D& d) {
        // Each press flips a default tick. The first three, HIDE_ON_CLOSE, START_IN_TRAY and
        // CLEAR_CLIP_ON_CLOSE, go 0→1, 0→1 and 1→0. The last three, POPUP_ON_WEB_LOAD,
        // HIDE_ON_WEB_LOAD and CLEAR_ON_SCREEN_SAVER, go 1→0, 0→1 and 1→0.
        for (const int box : {D::IDC_HIDE_ON_CLOSE, D::IDC_START_IN_TRAY, D::IDC_CLEAR_CLIP_ON_CLOSE,
                              D::IDC_POPUP_ON_WEB_LOAD, D::IDC_HIDE_ON_WEB_LOAD, D::IDC_CLEAR_ON_SCREEN_SAVER})
            d.PressButton(box);
        // Leading blanks and trailing text are dropped, so " 25 s" is stored as 25.
        d.SetDlgItemText(D::IDC_CLEAR_CLIPBOARD_SECONDS, QStringLiteral(" 25 s"));
        // Mode 1, clear at once, so OK leaves the minutes setting unwritten.
        d.PressButton(D::IDC_CLEAR_AT_ONCE);
        // 1 minute and 30 seconds are stored as 1 * 60 + 30 = 90 seconds.
        d.SetDlgItemText(D::IDC_UNLOCK_MINUTES, QStringLiteral("1"));
        d.SetDlgItemText(D::IDC_UNLOCK_SECONDS, QStringLiteral("30"));
        d.SetDlgItemText(D::IDC_EXPIRE_DAYS, QStringLiteral("45"));
        d.PressButton(IDOK);
    });
    EXPECT_EQ(code, IDOK);
    ExpectNoProblems(script);
    // The modes are 0 = keep, 1 = at once and 2 = after. StartWhenWindowsStarts is written as 0
    // even though its box was never touched.
    const std::vector<std::pair<DwordSetting, std::uint32_t>> expected = {
        {Setting::ClearPassOnMinimize, 1},
        {Setting::ClearPassOnMinimizeTimeMins, kUnwritten},  // not read with mode 1
        {Setting::AutoUnlockBrowser, 1},
        {Setting::AutoUnlockBrowserTimeSecs, 90},
        {Setting::MinimizeOnClose, 1},
        {Setting::StartWhenWindowsStarts, 0},
        {Setting::MinimizeOnStart, 1},
        {Setting::ClearClipOnClose, 0},
        {Setting::PopupOnWebMenu, 0},
        {Setting::AutoHideAppWhenLoadURL, 1},
        {Setting::ClearPassOnScreenSaver, 0},
        {Setting::ClearClipboardTimeSecs, 25},
        {Setting::DefaultPassNeverExpires, 0},
        {Setting::DefaultPassExpireInDays, 45},
    };
    for (const auto& [setting, value] : expected)
        EXPECT_EQ(Stored(setting), value) << setting.name;
    // The box stayed unticked, so OK creates no autostart entry.
    EXPECT_FALSE(AutostartEntryExists());
}

// One pair of typed texts and the delay OK should store. refusedBox is left at 0 for accepted
// cases.
struct NumberCase {
    const char* name;
    const char* first;                    // minutes box (or the day box)
    const char* second;                   // seconds box
    std::optional<std::uint32_t> stored;  // nothing: refused
    int refusedBox = 0;                   // where a refusal puts the cursor back
};

void PrintTo(const NumberCase& c, std::ostream* out)
{
    *out << c.name;
}

class UnlockDelayTest : public OptionsTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(UnlockDelayTest, IsReadFromTheLeadingIntegers)
{
    const NumberCase& c = GetParam();
    UiScript script;
    // Only a refused case expects the message; an accepted case that showed one would be reported
    // by ExpectMessage's checks.
    if (!c.stored)
        script.ExpectMessage(kUnlockDelayRefused);
    const int code = Run(script, [&c](D& d) {
        d.SetDlgItemText(D::IDC_UNLOCK_MINUTES, QString::fromLatin1(c.first));
        d.SetDlgItemText(D::IDC_UNLOCK_SECONDS, QString::fromLatin1(c.second));
        d.PressButton(IDOK);
        // Refused: the dialog stays open with what was typed.
        EXPECT_EQ(d.HasEnded(), c.stored.has_value());
        // After a refusal the dialog is still open, so Cancel is needed for DoModal to return.
        if (!d.HasEnded()) {
            EXPECT_EQ(d.GetDlgItemText(D::IDC_UNLOCK_MINUTES), QString::fromLatin1(c.first));
            // The cursor goes back to the box named by the case: the seconds box when the seconds
            // are negative, otherwise the minutes box.
            EXPECT_EQ(d.FocusedControl(), d.GetDlgItem(c.refusedBox));
            d.PressButton(IDCANCEL);
        }
    });
    ExpectNoProblems(script);
    EXPECT_EQ(code, c.stored ? IDOK : IDCANCEL);
    EXPECT_EQ(Stored(Setting::AutoUnlockBrowserTimeSecs), c.stored.value_or(kUnwritten));
    // The tray settings come first and stay written even when the delay is refused.
    EXPECT_EQ(Stored(Setting::ClearPassOnMinimize), 2u);
    EXPECT_EQ(Stored(Setting::ClearPassOnMinimizeTimeMins), 15u);
    // The mode is written only when the delay is accepted, so OK checks the delay after writing
    // the tray settings and before writing the browser settings.
    EXPECT_EQ(Stored(Setting::AutoUnlockBrowser), c.stored ? 1u : kUnwritten);
}

// Totals are minutes * 60 + seconds, with each part read from its leading integer. For example, "
// +2 min" and "5x" give 2 * 60 + 5 = 125. Text with no digits reads as 0, so "abc" and "" total 0
// and are refused like "0" and "0". A total of 0 or below is refused. For 99999999999 minutes, the
// largest 32-bit value is stored.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnlockDelayTest,
    ::testing::Values(NumberCase{"MinutesAndSeconds", "1", "30", 90},
                      NumberCase{"Zero", "0", "0", std::nullopt, D::IDC_UNLOCK_MINUTES},
                      NumberCase{"NegativeMinutes", "-1", "30", std::nullopt, D::IDC_UNLOCK_MINUTES},
                      NumberCase{"NegativeSeconds", "0", "-5", std::nullopt, D::IDC_UNLOCK_SECONDS},
                      NumberCase{"BlanksSignAndTrailingText", " +2 min", "5x", 125},
                      NumberCase{"EmptyAndNoDigitsAreZero", "", "7", 7},
                      NumberCase{"LettersOnly", "abc", "", std::nullopt, D::IDC_UNLOCK_MINUTES},
                      NumberCase{"HugeMinutesKeepTheLargestDelay", "99999999999", "0", 0xFFFFFFFFu}),
    [](const ::testing::TestParamInfo<NumberCase>& testInfo) { return std::string(testInfo.param.name); });

TEST_F(OptionsTest, ClearMinutesBelowOneWriteNothing)
{
    // "" and "x5" have no leading digits, so they read as 0 and are refused like "0" and "-4".
    for (const char* minutes : {"0", "-4", "", "x5"}) {
        // Taken again on each pass, so each refused value is compared with the store as it was
        // just before that attempt.
        const std::string before = StoreBytes();
        UiScript script;
        script.ExpectMessage(kClearMinutesRefused);
        Run(script, [minutes](D& d) {
            d.SetDlgItemText(D::IDC_CLEAR_MINUTES, QString::fromLatin1(minutes));
            d.PressButton(IDOK);
            EXPECT_FALSE(d.HasEnded());
            EXPECT_EQ(d.FocusedControl(), d.GetDlgItem(D::IDC_CLEAR_MINUTES)) << "the cursor is back in the box";
            d.PressButton(IDCANCEL);
        });
        ExpectNoProblems(script);
        EXPECT_EQ(StoreBytes(), before) << minutes;
    }
    UiScript script;
    Run(script, [](D& d) {
        // Leading blanks and trailing words are dropped, so "  7 minutes" is stored as 7. The
        // default mode, 2 (clear after), is written with it.
        d.SetDlgItemText(D::IDC_CLEAR_MINUTES, QStringLiteral("  7 minutes"));
        d.PressButton(IDOK);
    });
    ExpectNoProblems(script);
    EXPECT_EQ(Stored(Setting::ClearPassOnMinimizeTimeMins), 7u);
    EXPECT_EQ(Stored(Setting::ClearPassOnMinimize), 2u);
}

TEST_F(OptionsTest, ClipboardSecondsBelowZeroWriteNothing)
{
    const QString refused =
        QStringLiteral("Please enter a value of 0 or greater for 'Clear clipboard after (seconds)'");
    // Unlike the clear-minutes box, 0 is allowed here; only a negative number is refused.
    const std::string before = StoreBytes();
    UiScript script;
    script.ExpectMessage(refused);
    Run(script, [](D& d) {
        d.SetDlgItemText(D::IDC_CLEAR_CLIPBOARD_SECONDS, QStringLiteral("-5"));
        d.PressButton(IDOK);
        EXPECT_FALSE(d.HasEnded());
        // The refused text stays in the box after the message.
        EXPECT_EQ(d.GetDlgItemText(D::IDC_CLEAR_CLIPBOARD_SECONDS), QStringLiteral("-5"));
        d.PressButton(IDCANCEL);
    });
    ExpectNoProblems(script);
    EXPECT_EQ(StoreBytes(), before);

    // No digits is 0: never cleared.
    for (const auto& [text, value] : std::vector<std::pair<const char*, std::uint32_t>>{{"", 0}, {"0", 0}, {"3", 3}}) {
        UiScript accepted;
        Run(accepted, [text](D& d) {
            d.SetDlgItemText(D::IDC_CLEAR_CLIPBOARD_SECONDS, QString::fromLatin1(text));
            d.PressButton(IDOK);
            EXPECT_TRUE(d.HasEnded());
        });
        ExpectNoProblems(accepted);
        EXPECT_EQ(Stored(Setting::ClearClipboardTimeSecs), value) << text;
    }
}

TEST_F(OptionsTest, DayCountIsStoredUncheckedUnlessNeverExpires)
{
    const std::vector<std::pair<const char*, std::uint32_t>> days = {
        {"0", 0}, {"", 0}, {"12 days", 12}, {"-3", static_cast<std::uint32_t>(-3)}};
    for (const auto& [text, value] : days) {
        UiScript script;
        Run(script, [text](D& d) {
            d.SetDlgItemText(D::IDC_EXPIRE_DAYS, QString::fromLatin1(text));
            d.PressButton(IDOK);
        });
        ExpectNoProblems(script);
        EXPECT_EQ(Stored(Setting::DefaultPassExpireInDays), value) << text;
        // Expires after is the default, so each OK also writes never expires as 0.
        EXPECT_EQ(Stored(Setting::DefaultPassNeverExpires), 0u);
    }
}

TEST_F(OptionsTest, SwitchedOffRowsKeepTheirStoredNumbers)
{
    WriteSettingDword(Setting::AutoUnlockBrowserTimeSecs, 300);
    WriteSettingDword(Setting::DefaultPassExpireInDays, 12);
    UiScript script;
    Run(script, [](D& d) {
        // Both typed values would be refused or stored if their rows were on. Once the row's other
        // option is chosen, OK ignores them and leaves the stored 300 and 12 as they were.
        d.SetDlgItemText(D::IDC_UNLOCK_MINUTES, QStringLiteral("0"));
        d.SetDlgItemText(D::IDC_EXPIRE_DAYS, QStringLiteral("99"));
        d.PressButton(D::IDC_KEEP_LOCKED);
        d.PressButton(D::IDC_NEVER_EXPIRES);
        d.PressButton(IDOK);
    });
    EXPECT_EQ(Stored(Setting::AutoUnlockBrowser), 0u);
    EXPECT_EQ(Stored(Setting::AutoUnlockBrowserTimeSecs), 300u);
    EXPECT_EQ(Stored(Setting::DefaultPassNeverExpires), 1u);
    EXPECT_EQ(Stored(Setting::DefaultPassExpireInDays), 12u);

    // Choosing the automatic restore again brings the old delay back.
    Run(script, [](D& d) {
        d.PressButton(D::IDC_AUTO_UNLOCK);
        // The stored 300 seconds shows as 300 / 60 = 5 minutes and 0 seconds, not the 0 typed in
        // the earlier run.
        EXPECT_EQ(d.GetDlgItemText(D::IDC_UNLOCK_MINUTES), QStringLiteral("5"));
        EXPECT_EQ(d.GetDlgItemText(D::IDC_UNLOCK_SECONDS), QStringLiteral("0"));
        d.PressButton(IDCANCEL);
    });
    ExpectNoProblems(script);
}

TEST_F(OptionsTest, RunAtStartupFollowsTheBox)
{
    UiScript script;
    // Pressing the box flips it from what the store shows, so the same handler ticks it in the
    // first run and clears it in the second.
    const auto toggle = [](D& d) {
        d.PressButton(D::IDC_RUN_AT_STARTUP);
        d.PressButton(IDOK);
    };
    Run(script, toggle);
    EXPECT_EQ(Stored(Setting::StartWhenWindowsStarts), 1u);
    ASSERT_TRUE(AutostartEntryExists());
    // The entry names the running program's path.
    EXPECT_NE(ReadBytes(QString::fromStdString(AutostartEntryPath())).find(RunningProgramPath()), std::string::npos);

    // Stored 1 shows the box ticked; clearing it removes the entry, and clearing it again
    // with no entry shows nothing.
    Run(script, toggle);
    EXPECT_EQ(Stored(Setting::StartWhenWindowsStarts), 0u);
    EXPECT_FALSE(AutostartEntryExists());
    // The box opens unticked with no entry present; OK then removes nothing and reports nothing.
    Run(script, [](D& d) { d.PressButton(IDOK); });
    EXPECT_FALSE(AutostartEntryExists());
    ExpectNoProblems(script);
    // No message was shown in any of the three runs.
    EXPECT_TRUE(script.Messages().empty());
}

TEST_F(OptionsTest, AFailedRegistrationIsReportedAndOkGoesOn)
{
    // A folder where the entry should be: the entry cannot be written.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(AutostartEntryPath())));
    UiScript script;
    script.ExpectMessage(kRunAtStartupFailed);
    // The registration failure is reported, but OK still ends the dialog and writes every setting.
    // This includes the ticked autostart value and the untouched 30-day default.
    const int code = Run(script, [](D& d) {
        d.PressButton(D::IDC_RUN_AT_STARTUP);
        d.PressButton(D::IDC_START_IN_TRAY);
        d.PressButton(IDOK);
    });
    ExpectNoProblems(script);
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(Stored(Setting::StartWhenWindowsStarts), 1u);
    EXPECT_EQ(Stored(Setting::MinimizeOnStart), 1u);
    EXPECT_EQ(Stored(Setting::DefaultPassExpireInDays), 30u);
}

TEST_F(OptionsTest, CancelWritesNothing)
{
    // Writing one setting first makes sure the settings file exists, so the byte comparison checks
    // a real store.
    WriteSettingDword(Setting::AskCloseOrHide, 0);  // the store exists and has content
    const std::string before = StoreBytes();
    UiScript script;
    const int code = Run(script, [](D& d) {
        // Every row is changed, including run at startup, so Cancel is shown to write neither the
        // store nor the autostart entry.
        for (const int id : {D::IDC_RUN_AT_STARTUP, D::IDC_HIDE_ON_CLOSE, D::IDC_START_IN_TRAY,
                             D::IDC_CLEAR_CLIP_ON_CLOSE, D::IDC_CLEAR_AT_ONCE, D::IDC_POPUP_ON_WEB_LOAD,
                             D::IDC_HIDE_ON_WEB_LOAD, D::IDC_KEEP_LOCKED, D::IDC_NEVER_EXPIRES})
            d.PressButton(id);
        d.SetDlgItemText(D::IDC_CLEAR_MINUTES, QStringLiteral("3"));
        d.SetDlgItemText(D::IDC_EXPIRE_DAYS, QStringLiteral("3"));
        d.PressButton(IDCANCEL);
    });
    ExpectNoProblems(script);
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_FALSE(AutostartEntryExists());
}

TEST_F(OptionsTest, OpenedFromTheToolsMenuAndTheIconsMenu)
{
    CMainFrame frame;
    // removePostedEvents drops this frame's queued startup steps, so the Pump below does not run
    // them.
    frame.InitialUpdateFrame();
    QCoreApplication::removePostedEvents(&frame, AppEventType(WM_STARTUP_STEP));
    UiScript script;
    // One handler for each opening, used in order; each presses Cancel.
    script.OnDialog(D::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); });
    script.OnDialog(D::IDD, [](CDialog& d) { d.PressButton(IDCANCEL); });

    // The tools-menu command runs the dialog, and Execute reports that it handled the command.
    EXPECT_TRUE(frame.Router().Execute(ID_OPTIONS));
    QAction* options = nullptr;
    // Finds the tray menu's options action by its command rather than by its text or position.
    for (QAction* action : frame.TrayIcon().Menu()->actions()) {
        if (CTrayIcon::CommandOf(action) == ID_OPTIONS)
            options = action;
    }
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isEnabled());
    options->trigger();
    // The action's work runs from the event queue, so events are pumped before the dialogs are
    // counted.
    Pump();
    // Both openings show the options dialog, first from the tools menu and then from the tray
    // icon's menu.
    EXPECT_EQ(script.DialogsRun(), (std::vector<int>{D::IDD, D::IDD}));
    ExpectNoProblems(script);
}

}  // namespace
