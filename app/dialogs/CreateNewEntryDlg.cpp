/*
 * Edits a logon entry: a new one, or an existing record when m_strEditEntry holds one. The
 * constructor lays out the controls in dialog units, sets the tab order, attaches a strength meter
 * under the password box and shortens the notes box to fit the screen. OnInitDialog sets the
 * generator's defaults, reads the settings and any edited record into members, and MembersToBoxes
 * copies those members into the controls. OnOK reads the controls back through a VaultFieldReader,
 * checks them and builds m_strEntry. The generator buttons only fill the password and verify
 * boxes, and the destructor wipes the secrets kept in members.
 */
#include "app/dialogs/CreateNewEntryDlg.h"

#include "app/StrengthMeter.h"
#include "app/dialogs/EditorSupport.h"
#include "core/Clock.h"
#include "core/Expiry.h"
#include "core/FileTime.h"
#include "core/PassphraseGenerator.h"
#include "core/PasswordGenerator.h"
#include "core/PasswordStrength.h"
#include "core/SecureWipe.h"
#include "core/SettingsTable.h"
#include "core/VaultText.h"
#include "platform/SecureRandom.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"
#include "ui/VaultFieldReader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Shown by both generators when the secure random source throws std::system_error.
const QString kNoRandomSourceMessage =
    QStringLiteral("Error, the system's secure random number source is not available, so no password was generated.");

// The moment of a stored Expires value, when it is one FormatExpiry can show.
std::optional<QDateTime> ExpiryMoment(std::string_view expires)
{
    // Only a value FormatExpiry can show goes on to be parsed. Any other value gives no moment,
    // and the expired flag FormatExpiry sets is not used here.
    bool expired = false;
    if (FormatExpiry(expires, expired).empty())
        return std::nullopt;
    std::uint64_t ticks = 0;
    std::from_chars(expires.data(), expires.data() + expires.size(), ticks);
    // Converted by FileTimeToUnixSeconds, the reverse of the UnixSecondsToFileTime that
    // ExpiryCount uses to store the value, and then shown in local time.
    return QDateTime::fromSecsSinceEpoch(FileTimeToUnixSeconds(ticks)).toLocalTime();
}

// The width a date box needs to show its longest date whole: the widest weekday and month
// names with a two-digit day and a four-digit year, plus the box's own frame and button.
int DateBoxWidth(const QDateTimeEdit& box)
{
    const QFontMetrics metrics(box.font());
    const auto advance = [&](const QDate& date) {
        return metrics.horizontalAdvance(box.locale().toString(date, box.displayFormat()) + QLatin1Char(' '));
    };
    int widest = 0;
    // A week of each month's last days holds every weekday with every month name.
    for (int month = 1; month <= 12; ++month) {
        // For month 2 this is 29 February 2000, a leap year, and the walk back reaches the 23rd.
        // Every day from 23 up has two digits, as the widest text needs.
        const QDate last = QDate(2000, month, 1).addMonths(1).addDays(-1);
        for (int back = 0; back < 7; ++back)
            widest = std::max(widest, advance(last.addDays(-back)));
    }
    // The box's own hint measures its first and last dates; the rest of it is frame and button.
    const int hinted = std::max(advance(box.minimumDate()), advance(box.maximumDate()));
    // Example: a hint 120 pixels wide whose end dates measure 80 leaves 40 for the frame and
    // button. With a widest date of 150 the box asks for 190.
    return box.sizeHint().width() - hinted + widest;
}

// The Expires value of a local moment, in whole seconds.
std::string ExpiryCount(const QDateTime& local)
{
    // Stored as decimal digits, the form ExpiryMoment reads back with from_chars.
    return std::to_string(UnixSecondsToFileTime(local.toSecsSinceEpoch()));
}

QDateTime Now()
{
    // Taken from Clock::NowSeconds, so the editor's idea of today and the time of day follow that
    // clock.
    return QDateTime::fromSecsSinceEpoch(Clock::NowSeconds()).toLocalTime();
}

// Trims white space as the C library sees it at both ends.
std::string Trimmed(const std::string& text)
{
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(kBlanks);
    // Empty or all-blank text gives an empty string before find_last_not_of is needed.
    if (first == std::string::npos)
        return {};
    // Example: for "  ab " the first kept index is 2 and the last is 3, so the substring has
    // length 2 and the result is "ab".
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

void ToggleMasking(QLineEdit* edit, QLineEdit::EchoMode mode)
{
    edit->setEchoMode(mode);
    // Asks for a repaint so the box redraws in its new echo mode.
    edit->update();
}

}  // namespace

// m_dtExpires starts at the present moment; OnInitDialog replaces it with the default expiry.
CCreateNewEntryDlg::CCreateNewEntryDlg(QWidget* parent) : CDialog(IDD, parent), m_dtExpires(Now())
{
    setWindowTitle(QStringLiteral("Karvola - Create New Entry"));

    // Controls are made in tab order; labels take no focus.
    const auto label = [this](const QString& text, const QRect& du, QWidget* buddy) {
        QLabel* l = AddLabel(text);
        l->setGeometry(MapDialogRect(du));
        l->setBuddy(buddy);
    };

    m_comboCategory = new QComboBox(this);
    m_comboCategory->setEditable(true);
    // A name typed and confirmed with Enter must not join the list.
    m_comboCategory->setInsertPolicy(QComboBox::NoInsert);
    PlaceControl(IDC_CATEGORY, m_comboCategory, QRect(7, 17, 170, 14));
    label(QStringLiteral("Select or enter a new &category to place this entry in"), QRect(7, 7, 200, 8),
          m_comboCategory);

    QLineEdit* description = AddEdit(IDC_DESCRIPTION);
    description->setGeometry(MapDialogRect(QRect(7, 46, 170, 12)));
    label(QStringLiteral("Enter a &description"), QRect(7, 36, 170, 8), description);

    QLineEdit* userId = AddEdit(IDC_USER_ID);
    userId->setGeometry(MapDialogRect(QRect(7, 72, 170, 12)));
    label(QStringLiteral("&Username or ID"), QRect(7, 62, 170, 8), userId);

    m_editPassword = AddEdit(IDC_PASSWORD);
    m_editPassword->setGeometry(MapDialogRect(QRect(7, 98, 112, 12)));
    label(QStringLiteral("&Password"), QRect(7, 88, 112, 8), m_editPassword);
    QPushButton* showPassword = AddPushButton(IDC_SHOW_PASSWORD, QStringLiteral("S&how password"));
    showPassword->setGeometry(MapDialogRect(QRect(123, 97, 54, 14)));

    m_editVerify = AddEdit(IDC_VERIFY);
    m_editVerify->setGeometry(MapDialogRect(QRect(7, 124, 112, 12)));
    label(QStringLiteral("&Verify Password"), QRect(7, 114, 112, 8), m_editVerify);

    m_dateExpires = new QDateTimeEdit(this);
    // Long dates with English names, as the rest of the program shows expiry dates.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    m_dateExpires->setLocale(english);
    m_dateExpires->setDisplayFormat(english.dateFormat(QLocale::LongFormat));
    m_dateExpires->setAlignment(Qt::AlignRight);
    m_dateExpires->setCalendarPopup(true);
    // No earlier day, so that every date has a file-time count in every time zone.
    m_dateExpires->setMinimumDate(QDate(1601, 1, 2));
    m_dateExpires->setMaximumDate(QDate(9999, 12, 31));
    PlaceControl(IDC_EXPIRES, m_dateExpires, QRect(7, 150, 112, 14));
    // Long month and day names need more room than the design's box gives them.
    m_dateExpires->resize(std::max(m_dateExpires->width(), DateBoxWidth(*m_dateExpires)), m_dateExpires->height());
    label(QStringLiteral("Password &expire date (if applicable)"), QRect(7, 140, 170, 8), m_dateExpires);
    QCheckBox* neverExpires = AddCheckBox(IDC_NEVER_EXPIRES, QStringLiteral("Never e&xpires"));
    neverExpires->setGeometry(MapDialogRect(QRect(123, 152, 60, 10)));
    // Right of the box, however wide it became.
    neverExpires->move(
        std::max(neverExpires->x(), m_dateExpires->geometry().right() + MapDialogRect(QRect(0, 0, 4, 0)).width()),
        neverExpires->y());

    m_editPasswordOld = AddEdit(IDC_PASSWORD_OLD, true);
    // The previous password is only shown, never typed. OnOK takes it from the password the entry
    // had when it was opened.
    m_editPasswordOld->setReadOnly(true);
    m_editPasswordOld->setGeometry(MapDialogRect(QRect(7, 180, 112, 12)));
    label(QStringLiteral("Your p&revious password (if applicable)"), QRect(7, 170, 170, 8), m_editPasswordOld);
    m_btnShowPasswordOld = AddPushButton(IDC_SHOW_PASSWORD_OLD, QStringLiteral("Show previous p&assword"));
    m_btnShowPasswordOld->setGeometry(MapDialogRect(QRect(123, 179, 90, 14)));

    QLineEdit* url = AddEdit(IDC_URL);
    url->setGeometry(MapDialogRect(QRect(7, 206, 279, 12)));
    label(QStringLiteral("&Web site URL"), QRect(7, 196, 170, 8), url);

    QCheckBox* lockDown =
        AddCheckBox(IDC_LOCK_DOWN_BROWSER,
                    QStringLiteral("Secure my web &browser before loading this web site. (Helps stop spyware from\n"
                                   " stealing your password and personal information)"));
    // Tall enough for the label's two lines.
    lockDown->setGeometry(MapDialogRect(QRect(7, 221, 279, 18)));

    QPlainTextEdit* notes = AddMultiLineEdit(IDC_NOTES);
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    notes->setGeometry(MapDialogRect(QRect(7, 252, 279, 78)));
    label(QStringLiteral("&Notes"), QRect(7, 242, 170, 8), notes);

    // The generator's column on the right.
    QLabel* generatorHeading = AddLabel(QStringLiteral("Auto generate a password"));
    generatorHeading->setGeometry(MapDialogRect(QRect(185, 36, 101, 8)));
    const std::pair<int, const char*> ranges[] = {{IDC_USE_UPPER, "Use A - &Z characters"},
                                                  {IDC_USE_LOWER, "Use a - z charac&ters"},
                                                  {IDC_USE_DIGITS, "Use 0 - 9 nu&mbers"},
                                                  {IDC_USE_SPECIAL, "Use s&ymbols"}};
    // The four range boxes stand at 47, 59, 71 and 83 dialog units, each 12 below the one before.
    int y = 47;
    for (const auto& [id, text] : ranges) {
        AddCheckBox(id, QString::fromLatin1(text))->setGeometry(MapDialogRect(QRect(185, y, 101, 10)));
        y += 12;
    }
    QLineEdit* exclude = AddEdit(IDC_EXCLUDE_CHARS);
    exclude->setGeometry(MapDialogRect(QRect(185, 106, 101, 12)));
    label(QStringLiteral("Exc&lude these characters"), QRect(185, 96, 101, 8), exclude);
    QLineEdit* length = AddEdit(IDC_LENGTH);
    length->setGeometry(MapDialogRect(QRect(250, 123, 36, 12)));
    label(QStringLiteral("Password len&gth"), QRect(185, 125, 62, 8), length);
    QPushButton* generate = AddPushButton(IDC_GENERATE, QStringLiteral("Generate passw&ord"));
    generate->setGeometry(MapDialogRect(QRect(185, 141, 101, 14)));
    // A date box widened for its long dates can push "Never expires" into the generator's
    // column: it then stands just below the Generate button, still right of the box.
    if (neverExpires->geometry().intersects(generate->geometry()))
        neverExpires->move(neverExpires->x(), generate->geometry().bottom() + 1);
    // The passphrase choice, one line under the Generate button: "[x] Passphrase of [6] words".
    // The length box and the word count take digits alone.
    const auto digitsOnly = [this](int digits) {
        // Example: digits 3 gives the pattern [0-9]{0,3}, so the length box accepts at most three
        // digits. Empty text stays acceptable while the user is typing.
        return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), this);
    };
    length->setValidator(digitsOnly(3));
    QCheckBox* useWords = AddCheckBox(IDC_USE_WORDS, QStringLiteral("Passphrase o&f"));
    QLineEdit* wordCount = AddEdit(IDC_WORD_COUNT);
    wordCount->setValidator(digitsOnly(2));
    QLabel* wordsLabel = AddLabel(QStringLiteral("words"));
    // One line below the Generate button: its bottom edge plus 3 dialog units converted to pixels.
    int wordsTop = generate->geometry().bottom() + MapDialogRect(QRect(0, 0, 0, 3)).height();
    // When "Never expires" was moved into the generator's column below Generate, the passphrase
    // row goes under it instead of overlapping it.
    if (neverExpires->x() >= generate->x() && neverExpires->y() > generate->y())
        wordsTop = neverExpires->geometry().bottom() + 2;
    useWords->setGeometry(MapDialogRect(QRect(185, 0, 62, 10)).translated(0, wordsTop + 1));
    wordCount->setGeometry(MapDialogRect(QRect(248, 0, 16, 12)).translated(0, wordsTop));
    wordsLabel->setGeometry(MapDialogRect(QRect(267, 0, 19, 8)).translated(0, wordsTop + 2));
    // No label is set as this box's buddy, so it gets an accessible name of its own.
    wordCount->setAccessibleName(QStringLiteral("Number of words"));

    QPushButton* save = AddPushButton(IDOK, QStringLiteral("&Save"));
    save->setGeometry(MapDialogRect(QRect(236, 7, 50, 14)));
    QPushButton* cancel = AddPushButton(IDCANCEL, QStringLiteral("Cancel"));
    cancel->setGeometry(MapDialogRect(QRect(236, 23, 50, 14)));
    SetDefaultButton(IDOK);

    // The keyboard follows the screen: the category, then Save and Cancel where they stand at
    // the top right, the entry's boxes down the left, and the generator's column last.
    const std::vector<QWidget*> tabOrder = {m_comboCategory,
                                            save,
                                            cancel,
                                            description,
                                            userId,
                                            m_editPassword,
                                            showPassword,
                                            m_editVerify,
                                            m_dateExpires,
                                            neverExpires,
                                            m_editPasswordOld,
                                            m_btnShowPasswordOld,
                                            url,
                                            lockDown,
                                            notes,
                                            GetDlgItem(IDC_USE_UPPER),
                                            GetDlgItem(IDC_USE_LOWER),
                                            GetDlgItem(IDC_USE_DIGITS),
                                            GetDlgItem(IDC_USE_SPECIAL),
                                            exclude,
                                            length,
                                            generate,
                                            GetDlgItem(IDC_USE_WORDS),
                                            GetDlgItem(IDC_WORD_COUNT)};
    // Each call links one widget to the next, so the loop starts at the second entry.
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(showPassword, &QPushButton::clicked, this, [this] { OnShowPassword(); });
    connect(m_btnShowPasswordOld, &QPushButton::clicked, this, [this] { OnShowPasswordOld(); });
    connect(neverExpires, &QCheckBox::clicked, this, [this] { OnNeverExpires(); });
    connect(generate, &QPushButton::clicked, this, [this] { OnGeneratePassword(); });

    // Sized before the meter is placed, because placing the meter moves the lower controls down.
    SetDialogSizeDu(293, 337);

    // The meter stands under the password box; what lies below it moves down to make room.
    m_pStrengthMeter = new CStrengthMeter(this);
    RegisterControl(IDC_STRENGTH_METER, m_pStrengthMeter);
    // Under the box and its "Show password" button, so that the whole text fits.
    CStrengthMeter::PlaceBelow(m_pStrengthMeter, m_editPassword, showPassword);
    // Each rating reads the password box's text and fetches the entry's current words through
    // EntryWordsNow.
    m_pStrengthMeter->Watch(m_editPassword, [this] { return EntryWordsNow(); });
    // The entry's own words count as weak: editing them rates the password again.
    for (QLineEdit* box : {description, userId, url})
        connect(box, &QLineEdit::textChanged, m_pStrengthMeter, &CStrengthMeter::Update);
    // A new category is also one of the entry's words, so a change re-rates the password.
    connect(m_comboCategory, &QComboBox::currentTextChanged, m_pStrengthMeter, &CStrengthMeter::Update);
    // Called last, so it measures the dialog after every control, the meter included, has been
    // placed.
    FitNotesToScreen(notes);
}

void CCreateNewEntryDlg::FitNotesToScreen(QPlainTextEdit* notes)
{
    // The editor is tall: on a low screen (or a large scale factor) the window manager would
    // cut its bottom off, the notes box's lower part with it. The notes box gives up the height
    // that does not fit, down to a few lines.
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen || !notes)
        return;
    // An estimate of the window frame: the title bar plus two frame widths.
    const int titleBar =
        style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    // Example: a dialog 700 pixels high with a 30-pixel frame, on a screen with 680 pixels
    // available, has an excess of 50.
    const int excess = height() + titleBar - screen->availableGeometry().height();
    if (excess <= 0)
        return;
    const int lowest = 3 * notes->fontMetrics().lineSpacing() + 2 * notes->frameWidth();
    // Example: 16-pixel lines and a 1-pixel frame give a floor of 50. A notes box 200 high can
    // give up 150, so an excess of 50 takes 50 but an excess of 400 takes only 150.
    const int taken = std::min(excess, std::max(notes->height() - lowest, 0));
    notes->resize(notes->width(), notes->height() - taken);
    // The dialog shrinks by the same amount and is fixed at that size.
    setFixedSize(width(), height() - taken);
}

std::vector<std::string> CCreateNewEntryDlg::EntryWordsNow() const
{
    const auto utf8 = [this](int id) { return GetDlgItemText(id).toStdString(); };
    // Reads the four boxes afresh, as UTF-8, on every call, so the meter always sees their current
    // text.
    return EntryWeakWords(utf8(IDC_DESCRIPTION), utf8(IDC_USER_ID), utf8(IDC_URL), utf8(IDC_CATEGORY));
}

CCreateNewEntryDlg::~CCreateNewEntryDlg()
{
    // m_strEntry holds the finished record, password included, so it is wiped together with the
    // other secrets.
    SecureWipe(m_strPasswordOld);
    SecureWipe(m_strPasswordAtOpen);
    SecureWipe(m_strEditEntry);
    SecureWipe(m_strEntry);
}

bool CCreateNewEntryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    // The generator's defaults are set each time the dialog opens: length 8, upper, lower and
    // digits on, symbols and passphrase off. Only the excluded characters come from the settings.
    m_strLength = "8";
    m_bUseWords = 0;
    m_strWordCount = std::to_string(kDefaultPassphraseWords);
    m_bUseUpper = 1;
    m_bUseLower = 1;
    m_bUseDigits = 1;
    m_bUseSpecial = 0;
    m_strExcludeChars = ReadSettingString(Setting::PassExcludeChars);

    ToggleMasking(m_editPassword, QLineEdit::Password);
    ToggleMasking(m_editVerify, QLineEdit::Password);

    m_bLockDownBrowser = 1;
    // Only a stored 1 starts the entry as never expiring; any other value leaves it expiring.
    m_bNeverExpires = ReadSettingDword(Setting::DefaultPassNeverExpires) == 1 ? 1 : 0;
    // The default expiry day from the settings, at the present time of day.
    m_dtExpires = ExpiryFromToday(Now().time());

    if (m_pCategories) {
        FillCategoryCombo(*m_comboCategory, m_pCategories);
        m_strCategory = m_strSelectedCategory;
    }

    // Disabled until ReadEditEntry finds a stored previous password.
    EnableDlgItem(IDC_PASSWORD_OLD, false);
    EnableDlgItem(IDC_SHOW_PASSWORD_OLD, false);

    // A non-empty record means an edit. Its values replace the defaults set above, so this must
    // come after them.
    if (!m_strEditEntry.empty())
        ReadEditEntry();

    // This comes after ReadEditEntry because reading the record may change m_bNeverExpires.
    EnableDlgItem(IDC_EXPIRES, m_bNeverExpires == 0);
    MembersToBoxes();
    // Watching begins after MembersToBoxes has filled the boxes. The generator's boxes are not in
    // this list.
    m_changes.Watch(*this, {IDC_CATEGORY, IDC_DESCRIPTION, IDC_USER_ID, IDC_PASSWORD, IDC_VERIFY, IDC_EXPIRES,
                            IDC_NEVER_EXPIRES, IDC_URL, IDC_LOCK_DOWN_BROWSER, IDC_NOTES});
    return true;
}

void CCreateNewEntryDlg::reject()
{
    // Closing without saving goes through MayDiscardEditorChanges, and the dialog closes only when
    // that returns true.
    if (MayDiscardEditorChanges(this, m_changes))
        CDialog::reject();
}

QDateTime CCreateNewEntryDlg::ExpiryFromToday(const QTime& timeOfDay) const
{
    // The setting is a day count from today; one beyond the picker's last day gives that day.
    const std::uint32_t days = ReadSettingDword(Setting::DefaultPassExpireInDays);
    const QDate today = Now().date();
    const QDate lastDay = m_dateExpires->maximumDate();
    // Example: today is 9999-12-01 and the setting is 60 days. That is more than the 30 days left,
    // so the day becomes 9999-12-31 instead of a date the picker cannot show. The cast keeps the
    // unsigned count from being narrowed in the comparison.
    const QDate day = static_cast<qint64>(days) > today.daysTo(lastDay) ? lastDay : today.addDays(days);
    return QDateTime(day, timeOfDay);
}

void CCreateNewEntryDlg::ReadEditEntry()
{
    setWindowTitle(QStringLiteral("Karvola - Edit Entry"));
    m_strCategory = GetTagValue(m_strEditEntry, Tag::Header);
    m_strDescription = GetTagValue(m_strEditEntry, Tag::Description);
    m_strUserID = GetTagValue(m_strEditEntry, Tag::UserID);

    // Kept so that OnOK can tell whether the password changed and move this one into the previous
    // password.
    m_strPasswordAtOpen = GetTagValue(m_strEditEntry, Tag::Password);
    SetDlgItemVaultText(IDC_PASSWORD, m_strPasswordAtOpen);
    SetDlgItemVaultText(IDC_VERIFY, m_strPasswordAtOpen);

    m_strPasswordOld = GetTagValue(m_strEditEntry, Tag::PasswordOld);
    // An empty previous password leaves its box and button disabled.
    if (!m_strPasswordOld.empty()) {
        EnableDlgItem(IDC_PASSWORD_OLD, true);
        EnableDlgItem(IDC_SHOW_PASSWORD_OLD, true);
        SetDlgItemVaultText(IDC_PASSWORD_OLD, m_strPasswordOld);
    }

    m_strURL = GetTagValue(m_strEditEntry, Tag::URL);
    m_strNotes = GetTagValue(m_strEditEntry, Tag::Notes);

    const std::string expires = GetTagValue(m_strEditEntry, Tag::Expires);
    // An empty Expires value is how a never-expiring entry is stored.
    if (expires.empty()) {
        m_bNeverExpires = 1;
    } else {
        m_bNeverExpires = 0;
        const std::optional<QDateTime> moment = ExpiryMoment(expires);
        // An expired date is not shown as it stands: the picker offers the default span from today
        // at midnight instead. A date still ahead keeps its day, with the time set to midnight.
        if (IsExpired(expires))
            m_dtExpires = ExpiryFromToday(QTime(0, 0));
        else if (moment)
            m_dtExpires = QDateTime(moment->date(), QTime(0, 0));
        // An unreadable value keeps the default date from today.
    }

    // Only the exact text "TRUE" ticks the box; any other value leaves it clear.
    m_bLockDownBrowser = GetTagValue(m_strEditEntry, Tag::LockDownBrowser) == "TRUE" ? 1 : 0;
}

void CCreateNewEntryDlg::BoxesToMembers(VaultFieldReader& reader)
{
    // Each text box goes through the reader under the name given here, so the reader can name it
    // if its text is refused. The check boxes and the date need no such check.
    reader.Read(IDC_CATEGORY, QStringLiteral("the category box"), m_strCategory);
    reader.Read(IDC_DESCRIPTION, QStringLiteral("the description box"), m_strDescription);
    reader.Read(IDC_USER_ID, QStringLiteral("the username box"), m_strUserID);
    reader.Read(IDC_URL, QStringLiteral("the web site URL box"), m_strURL);
    reader.Read(IDC_NOTES, QStringLiteral("the notes box"), m_strNotes);
    // The generator's boxes go into no record; their text never stops a save.
    m_bNeverExpires = IsDlgButtonChecked(IDC_NEVER_EXPIRES) ? 1 : 0;
    m_bLockDownBrowser = IsDlgButtonChecked(IDC_LOCK_DOWN_BROWSER) ? 1 : 0;
    // The picker shows the day only; the time of day stays the one the editor set.
    m_dtExpires = QDateTime(m_dateExpires->date(), m_dtExpires.time());
}

void CCreateNewEntryDlg::MembersToBoxes()
{
    SetDlgItemVaultText(IDC_CATEGORY, m_strCategory);
    SetDlgItemVaultText(IDC_DESCRIPTION, m_strDescription);
    SetDlgItemVaultText(IDC_USER_ID, m_strUserID);
    // The full moment is set, though the box shows only the date.
    m_dateExpires->setDateTime(m_dtExpires);
    CheckDlgButton(IDC_NEVER_EXPIRES, m_bNeverExpires != 0);
    SetDlgItemVaultText(IDC_URL, m_strURL);
    SetDlgItemVaultText(IDC_NOTES, m_strNotes);
    CheckDlgButton(IDC_USE_UPPER, m_bUseUpper != 0);
    CheckDlgButton(IDC_USE_LOWER, m_bUseLower != 0);
    CheckDlgButton(IDC_USE_DIGITS, m_bUseDigits != 0);
    CheckDlgButton(IDC_USE_SPECIAL, m_bUseSpecial != 0);
    SetDlgItemVaultText(IDC_EXCLUDE_CHARS, m_strExcludeChars);
    SetDlgItemVaultText(IDC_LENGTH, m_strLength);
    CheckDlgButton(IDC_USE_WORDS, m_bUseWords != 0);
    SetDlgItemVaultText(IDC_WORD_COUNT, m_strWordCount);
    CheckDlgButton(IDC_LOCK_DOWN_BROWSER, m_bLockDownBrowser != 0);
}

void CCreateNewEntryDlg::OnShowPassword()
{
    const QLineEdit::EchoMode mode =
        m_editPassword->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password;
    // Both boxes take the opposite of the password box's mode, so they are always masked or shown
    // together.
    ToggleMasking(m_editPassword, mode);
    ToggleMasking(m_editVerify, mode);
}

void CCreateNewEntryDlg::OnShowPasswordOld()
{
    ToggleMasking(m_editPasswordOld,
                  m_editPasswordOld->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
}

void CCreateNewEntryDlg::OnNeverExpires()
{
    m_bNeverExpires = m_bNeverExpires ? 0 : 1;
    // The date picker is enabled only while the entry expires.
    EnableDlgItem(IDC_EXPIRES, m_bNeverExpires == 0);
}

void CCreateNewEntryDlg::OnOK()
{
    // Every box is read before anything is said: one message names every field refused.
    VaultFieldReader reader(*this);
    BoxesToMembers(reader);
    std::string password;
    std::string verify;
    reader.ReadSecret(IDC_PASSWORD, QStringLiteral("the password box"),
                      GetDlgItemText(IDC_PASSWORD).left(kMaxPasswordChars), password);
    reader.ReadSecret(IDC_VERIFY, QStringLiteral("the verify password box"),
                      GetDlgItemText(IDC_VERIFY).left(kMaxPasswordChars), verify);
    const bool readable = reader.Finish();
    // Compared before the readable test, so the verify copy can be wiped at once whatever happens
    // next.
    const bool matching = password == verify;
    SecureWipe(verify);
    if (!readable) {
        SecureWipe(password);
        return;
    }
    // Only the user name is trimmed, after reading and before the checks below.
    m_strUserID = Trimmed(m_strUserID);

    // The checks run in this order: matching passwords, then a description, then vault markup in
    // every value. The first failure stops the save.
    if (!matching) {
        SecureWipe(password);
        ShowMessage(this, QStringLiteral("Error, passwords do not match please try again."));
        return;
    }
    if (m_strDescription.empty()) {
        SecureWipe(password);
        ShowMessage(this, QStringLiteral("Error, you must enter a description."));
        return;
    }
    // A value holding the vault's own tags would split or misread the record when read back.
    const std::pair<const std::string*, const char*> values[] = {
        {&m_strCategory, "the category box"}, {&m_strDescription, "the description box"},
        {&m_strUserID, "the username box"},   {&password, "the password box"},
        {&m_strURL, "the web site URL box"},  {&m_strNotes, "the notes box"}};
    for (const auto& [value, boxName] : values) {
        if (RefuseVaultMarkup(this, *value, QString::fromLatin1(boxName))) {
            SecureWipe(password);
            return;
        }
    }

    LogonFields fields;
    // An empty value is the never-expires form that ReadEditEntry recognises.
    fields.expires = m_bNeverExpires ? std::string() : ExpiryCount(m_dtExpires);
    // Example: opened with "abc" and saved with "abd", the entry keeps "abc" as its previous
    // password. Saved unchanged, the previous password stays as it was read. For a new entry the
    // value at opening is empty, so no previous password is recorded.
    if (password != m_strPasswordAtOpen)
        m_strPasswordOld = m_strPasswordAtOpen;

    fields.header = m_strCategory;
    fields.description = m_strDescription;
    fields.userId = m_strUserID;
    fields.password = std::move(password);
    fields.url = m_strURL;
    fields.notes = m_strNotes;
    fields.lockDownBrowser = m_bLockDownBrowser ? "TRUE" : "FALSE";
    fields.passwordOld = m_strPasswordOld;
    // Once the record is built, the secret copies in fields are wiped. The record in m_strEntry is
    // wiped by the destructor.
    m_strEntry = MakeLogonRecord(fields);
    SecureWipe(fields.password);
    SecureWipe(fields.passwordOld);
    // Only a saved entry keeps what its generator was given.
    if (m_bGenerated)
        WriteSettingString(Setting::PassExcludeChars, m_strExcludeChars);
    // The record stays in m_strEntry for the caller after IDOK.
    EndDialog(IDOK);
}

void CCreateNewEntryDlg::OnGeneratePassword()
{
    // The range and passphrase boxes are read into members on every click.
    m_bUseUpper = IsDlgButtonChecked(IDC_USE_UPPER) ? 1 : 0;
    m_bUseLower = IsDlgButtonChecked(IDC_USE_LOWER) ? 1 : 0;
    m_bUseDigits = IsDlgButtonChecked(IDC_USE_DIGITS) ? 1 : 0;
    m_bUseSpecial = IsDlgButtonChecked(IDC_USE_SPECIAL) ? 1 : 0;
    m_bUseWords = IsDlgButtonChecked(IDC_USE_WORDS) ? 1 : 0;
    // The passphrase path ignores the exclude and length boxes, and it returns whether or not a
    // passphrase was made.
    if (m_bUseWords) {
        std::string passphrase;
        if (GeneratePassphraseInto(passphrase)) {
            SetDlgItemVaultText(IDC_PASSWORD, passphrase);
            SetDlgItemVaultText(IDC_VERIFY, passphrase);
        }
        SecureWipe(passphrase);
        return;
    }
    // The excluded characters and the length are read only for a character password.
    if (!GetDlgItemVaultText(IDC_EXCLUDE_CHARS, QStringLiteral("the exclude characters box"), m_strExcludeChars))
        return;
    if (!GetDlgItemVaultText(IDC_LENGTH, QStringLiteral("the password length box"), m_strLength))
        return;

    const std::optional<int> length = ParseGeneratorLength(m_strLength);
    if (!length) {
        ShowMessage(this, QStringLiteral("Error, password length has to be greater than zero."));
        return;
    }
    const std::vector<CharRange> ranges =
        PasswordRanges(m_bUseUpper != 0, m_bUseLower != 0, m_bUseDigits != 0, m_bUseSpecial != 0);
    // With every range box clear there are no characters to draw from.
    if (ranges.empty()) {
        ShowMessage(this, QStringLiteral("Error, you need to choose at least one option to create a random password."));
        return;
    }

    GeneratedPassword generated;
    try {
        generated = GeneratePassword(ranges, m_strExcludeChars, *length, SecureRandomBelow);
    } catch (const std::system_error&) {
        // Without the system's secure source there is no password worth handing out.
        ShowMessage(this, kNoRandomSourceMessage);
        return;
    }
    // Set only after a success, and never by a passphrase, so OnOK saves the exclude list only
    // when a character password was generated.
    m_bGenerated = true;
    SetDlgItemVaultText(IDC_PASSWORD, generated.text);
    SetDlgItemVaultText(IDC_VERIFY, generated.text);
    // The boxes now hold the password, so the local copy is wiped.
    SecureWipe(generated.text);
}

bool CCreateNewEntryDlg::GeneratePassphraseInto(std::string& password)
{
    // The box's text is kept in m_strWordCount even when it is refused. Its validator allows at
    // most two digits.
    m_strWordCount = GetDlgItemText(IDC_WORD_COUNT).toStdString();
    // Anything outside kMinPassphraseWords to kMaxPassphraseWords is refused with a message that
    // names both limits.
    const std::optional<int> words = ParseCountInRange(m_strWordCount, kMinPassphraseWords, kMaxPassphraseWords);
    if (!words) {
        ShowMessage(this, QStringLiteral("Error, a passphrase has to have from %1 to %2 words.")
                              .arg(kMinPassphraseWords)
                              .arg(kMaxPassphraseWords));
        return false;
    }
    try {
        // On success the passphrase is written into the caller's string. On failure that string is
        // left as it was and the function returns false after showing a message.
        password = GeneratePassphrase(*words, SecureRandomBelow);
    } catch (const std::system_error&) {
        ShowMessage(this, kNoRandomSourceMessage);
        return false;
    }
    return true;
}
