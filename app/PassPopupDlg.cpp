#include "app/PassPopupDlg.h"

#include "app/Clipboard.h"
#include "app/DisplaySession.h"
#include "app/Fonts.h"
#include "app/MyButton.h"
#include "app/MyEdit.h"
#include "app/ResourceImages.h"
#include "core/SecureWipe.h"
#include "core/SettingsTable.h"
#include "ui/UiText.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include <cstdint>
#include <initializer_list>
#include <utility>

namespace {

const QColor kButtonFace(0, 84, 200);

// Placement settings are numbers of the store; a negative coordinate is kept in its two's
// complement form.
int ReadPlacement(const DwordSetting& setting)
{
    return static_cast<std::int32_t>(ReadSettingDword(setting));
}

void WritePlacement(const DwordSetting& setting, int value)
{
    WriteSettingDword(setting, static_cast<std::uint32_t>(value));
}

// Room left between the window and the main window or the screen's edges.
constexpr int kPlacementGap = 8;

// Where the window goes until the user places it: beside the main window (to its right, else
// to its left, top edges level) where the screen has room, else the screen's bottom-right
// corner, away from a browser's address bar.
QPoint FirstPlace(const QRect& desktop, const QSize& size, const QRect& mainWindow)
{
    if (mainWindow.isValid()) {
        const int top = qMax(desktop.top(), qMin(mainWindow.top(), desktop.bottom() + 1 - size.height()));
        const int right = mainWindow.right() + 1 + kPlacementGap;
        if (right + size.width() <= desktop.right() + 1)
            return {right, top};
        const int left = mainWindow.left() - kPlacementGap - size.width();
        if (left >= desktop.left())
            return {left, top};
    }
    return {qMax(desktop.left(), desktop.right() + 1 - kPlacementGap - size.width()),
            qMax(desktop.top(), desktop.bottom() + 1 - kPlacementGap - size.height())};
}

}  // namespace

CPassPopupDlg::CPassPopupDlg(std::function<void(const std::string&)> launcher)
    : CDialog(IDD, nullptr), m_launcher(std::move(launcher))
{
    setWindowTitle(QStringLiteral("Karvola - Details"));
    // A window of its own in the task bar and the window switcher: it shows whose it is.
    setWindowIcon(ProgramIcon());
    // No owner: the window stands on its own, above every other window, and can be minimized.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(false);
    SetDialogSizeDu(218, 86);

    PlaceControl(IDC_DESCRIPTION, AddLabel(QStringLiteral("Description"), IDC_DESCRIPTION), QRect(6, 6, 120, 12));
    QLabel* userLabel = AddLabel(QStringLiteral("&UserID:"));
    PlaceControl(IDC_STATIC, userLabel, QRect(6, 24, 34, 10));
    m_pUserID = new CMyEdit(this);
    m_pUserID->ApplyStyle(CMyEdit::StyleReadOnly);
    m_pUserID->SetDlgCtrlID(IDC_USERID);
    PlaceControl(IDC_USERID, m_pUserID, QRect(42, 24, 114, 14));
    userLabel->setBuddy(m_pUserID);

    QLabel* passwordLabel = AddLabel(QStringLiteral("&Password:"));
    PlaceControl(IDC_STATIC, passwordLabel, QRect(6, 42, 34, 10));
    m_pPassword = new CMyEdit(this);
    m_pPassword->ApplyStyle(CMyEdit::StyleReadOnly | CMyEdit::StylePassword);
    m_pPassword->SetDlgCtrlID(IDC_PASSWORD);
    PlaceControl(IDC_PASSWORD, m_pPassword, QRect(42, 42, 114, 14));
    passwordLabel->setBuddy(m_pPassword);

    // The two copy buttons read alike on the screen; each is named for what it copies.
    struct ButtonInfo {
        int id;
        const char* text;
        const char* name;
        QRect rect;
    };
    const ButtonInfo buttons[] = {
        {IDOK, "Done", nullptr, QRect(162, 6, 50, 14)},
        {IDC_COPY_USERID, "&Copy", "Copy user name", QRect(162, 24, 50, 14)},
        {IDC_COPY_PASSWORD, "C&opy", "Copy password", QRect(162, 42, 50, 14)},
        {IDC_SHOW_PASSWORD, "&Show", "Show password", QRect(42, 60, 43, 14)},
        {IDC_LOAD_WEB_SITE, "&Load Web Site", nullptr, QRect(144, 66, 68, 14)},
    };
    for (const ButtonInfo& info : buttons) {
        auto* button = new CMyButton(this);
        button->setText(QString::fromLatin1(info.text));
        button->SetDlgCtrlID(info.id);
        if (info.name)
            button->setAccessibleName(QString::fromLatin1(info.name));
        PlaceControl(info.id, button, info.rect);
    }
    // The keyboard follows the screen: each box, then its copy button.
    QWidget* previous = Button(IDOK);
    for (QWidget* next :
         std::initializer_list<QWidget*>{m_pUserID, Button(IDC_COPY_USERID), m_pPassword, Button(IDC_COPY_PASSWORD),
                                         Button(IDC_SHOW_PASSWORD), Button(IDC_LOAD_WEB_SITE)}) {
        setTabOrder(previous, next);
        previous = next;
    }
    connect(Button(IDC_COPY_USERID), &QPushButton::clicked, this, &CPassPopupDlg::OnCopyUserID);
    connect(Button(IDC_COPY_PASSWORD), &QPushButton::clicked, this, &CPassPopupDlg::OnCopyPassword);
    connect(Button(IDC_SHOW_PASSWORD), &QPushButton::clicked, this, &CPassPopupDlg::OnShowPassword);
    connect(Button(IDC_LOAD_WEB_SITE), &QPushButton::clicked, this, &CPassPopupDlg::OnLoadWebSite);
}

CPassPopupDlg::~CPassPopupDlg()
{
    Forget();
}

void CPassPopupDlg::HideAndForget()
{
    hide();
    Forget();
}

void CPassPopupDlg::Forget()
{
    SecureWipe(m_strUserID);
    SecureWipe(m_strPassword);
    if (m_pUserID)
        m_pUserID->clear();
    if (m_pPassword)
        m_pPassword->clear();
}

CMyButton* CPassPopupDlg::Button(int id) const
{
    return GetDlgItemAs<CMyButton>(id);
}

void CPassPopupDlg::Create()
{
    OnInitDialog();
}

bool CPassPopupDlg::OnInitDialog()
{
    for (const int id : {IDOK, IDC_COPY_USERID, IDC_COPY_PASSWORD, IDC_SHOW_PASSWORD, IDC_LOAD_WEB_SITE}) {
        Button(id)->SetColour(kButtonFace);
        Button(id)->SetTextColour(Qt::white);
    }
    m_pUserID->SetFontFace(QString::fromLatin1(kTimesNewRoman), 10, false);
    m_pPassword->SetFontFace(QString::fromLatin1(kTimesNewRoman), 10, false);

    // Every control stands on white.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    UpdateData();
    return CDialog::OnInitDialog();
}

void CPassPopupDlg::UpdateData()
{
    SetDlgItemText(IDC_DESCRIPTION, FromVault(m_strDescription));
    m_pUserID->setText(FromVault(m_strUserID));
    m_pPassword->setText(FromVault(m_strPassword));
}

void CPassPopupDlg::SetDescription(const std::string& text)
{
    m_strDescription = text;
    UpdateData();
}

void CPassPopupDlg::SetUserID(const std::string& text)
{
    SecureWipe(m_strUserID);
    m_strUserID = text;
    UpdateData();
}

void CPassPopupDlg::SetPassword(const std::string& text)
{
    SecureWipe(m_strPassword);
    m_strPassword = text;
    UpdateData();
}

void CPassPopupDlg::SetWebSite(const std::string& url)
{
    m_strURL = url;
    Button(IDC_LOAD_WEB_SITE)->setVisible(!m_strURL.empty());
}

void CPassPopupDlg::OnCopyUserID()
{
    // An empty user name goes there too: the clipboard then holds empty text.
    PutTextOnClipboard(this, m_strUserID, QStringLiteral("Error, failed to copy username to the clipboard."));
}

void CPassPopupDlg::OnCopyPassword()
{
    PutTextOnClipboard(this, m_strPassword, QStringLiteral("Error, failed to copy password to the clipboard."));
}

void CPassPopupDlg::OnShowPassword()
{
    m_pPassword->SetPasswordChar(m_pPassword->GetPasswordChar().isNull() ? QLatin1Char('*') : QChar());
    m_pPassword->repaint();
}

void CPassPopupDlg::OnLoadWebSite()
{
    // Neither locks the browser nor hides the main window: the user is on the site already.
    if (m_launcher)
        m_launcher(m_strURL);
}

void CPassPopupDlg::OnOK()
{
    SavePlacement();
    hide();
}

void CPassPopupDlg::OnCancel()
{
    SavePlacement();
    hide();
}

void CPassPopupDlg::ShowOnTop()
{
    show();
    raise();
    // The stays-on-top hint means nothing to a Wayland compositor. Activating asks it to bring
    // the window forward; it does when a Karvola window has the keyboard (the token comes from
    // that window), else it may only mark the window as wanting attention.
    if (IsWaylandSession())
        activateWindow();
}

void CPassPopupDlg::SavePlacement()
{
    // A Wayland client never learns where its window stands (it reads 0,0) and the compositor
    // places the window: the placement saved in an X session is kept as it is.
    if (IsWaylandSession())
        return;
    const QRect frame = frameGeometry();
    WritePlacement(Setting::PopupX1, frame.left());
    WritePlacement(Setting::PopupY1, frame.top());
    WritePlacement(Setting::PopupX2, frame.left() + frame.width());
    WritePlacement(Setting::PopupY2, frame.top() + frame.height());
}

void CPassPopupDlg::RestorePlacement(const QWidget* mainWindow)
{
    const bool besideMain = mainWindow && mainWindow->isVisible() && !mainWindow->isMinimized();
    const QScreen* screen =
        besideMain && mainWindow->screen() ? mainWindow->screen() : QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->availableGeometry() : QRect();
    // Before the window first shows, the window manager's frame around it is not known yet:
    // the main window's frame (else a title bar) stands in for it, so that the whole window
    // lands on the screen.
    QSize framed = frameGeometry().size();
    if (framed == this->size()) {
        framed += besideMain ? mainWindow->frameGeometry().size() - mainWindow->size()
                             : QSize(0, style()->pixelMetric(QStyle::PM_TitleBarHeight));
    }
    move(FirstPlace(desktop, framed, besideMain ? mainWindow->frameGeometry() : QRect()));

    // PopupX2 only marks that a placement was stored; the size stays the window's own.
    if (ReadPlacement(Setting::PopupX2) < 1)
        return;
    const int left = ReadPlacement(Setting::PopupX1);
    const int top = ReadPlacement(Setting::PopupY1);
    const QSize size = frameGeometry().size();
    if (left < 0 || top < 0 || desktop.width() < size.width() || desktop.height() < size.height())
        return;
    move(left, top);
}
