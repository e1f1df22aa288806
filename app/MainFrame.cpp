#include "app/MainFrame.h"

#include "app/AppMessages.h"
#include "app/CopyKeys.h"
#include "app/DisplaySession.h"
#include "app/KarvolaDoc.h"
#include "app/KarvolaView.h"
#include "app/LeftView.h"
#include "app/ResourceImages.h"
#include "app/Resources.h"
#include "app/SearchBox.h"
#include "app/TreeSearch.h"
#include "app/print/ViewPrinting.h"
#include "core/FilePaths.h"
#include "core/SecureWipe.h"
#include "core/SettingsTable.h"
#include "ui/KeyboardState.h"
#include "ui/UiText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdint>
#include <utility>

namespace {

// One command of the frame: its menu text ("\t" and the key shown for it), its status-bar
// prompt and its toolbar tip.
struct CommandInfo {
    int id;
    const char* menuText;  // null: no item in the main menu
    const char* prompt;    // null: no prompt
    const char* tip;       // null: no tip
};

constexpr CommandInfo kCommands[] = {
    {ID_FILE_OPEN, "&Open Database\tCtrl+O", "Open an existing database", "Open an existing database"},
    {ID_FILE_NEW, "Create New &Database\tCtrl+D", "Create a new database entry", "Create a new database entry"},
    {ID_CHANGE_VAULT_PASSWORD, "Change Database Password", nullptr, nullptr},
    {ID_BACKUP_DATABASE, "Backup Database", "Backs up database", nullptr},
    {ID_RESTORE_DATABASE, "Restore Database", "Restores a database from a backed up source", nullptr},
    {ID_IMPORT, "Import...", "Brings in entries from a browser's or another password manager's export", nullptr},
    {ID_MERGE_DATABASE, "Merge Database...", "Merges another copy of a database into the open one", nullptr},
    {ID_CREATE_NEW_CATEGORY, "Create &New Category\tCtrl+N", "Adds a new category", "Adds a new category"},
    {ID_CREATE_NEW_ENTRY, "Create New &Entry\tCtrl+E", "Create a new password entry in the selected heading",
     "Create a new password entry in the selected heading"},
    {ID_PRINT_ENTRIES, "&Print...", "Print", "Print"},
    {ID_FILE_PRINT_PREVIEW, "Print Pre&view", "Display full pages", "Print Preview"},
    {ID_FILE_PRINT_SETUP, "P&rint Setup...", "Change the printer and printing options", "Print Setup"},
    {ID_APP_EXIT, "E&xit", "Quit the application; prompts to save documents", "Exit"},
    {ID_EDIT_COPY, "&Copy Username to Clipboard\tCtrl+C", "Copy username to clipboard", "Copy username to clipboard"},
    {ID_COPY_PASSWORD, "Copy &Password to Clipboard\tCtrl+P", "Copy password to clipboard",
     "Copy password to clipboard"},
    {ID_EMPTY_CLIPBOARD, "Empty Password from Clipboard", "Empty clipboard", "Empty clipboard"},
    {ID_EDIT_CATEGORY, "Edit Selected Category", "Edit Selected Category", nullptr},
    {ID_EDIT_ENTRY, "Edit Selected Entry", "Edit Selected Entry", "Edit Selected Entry"},
    {ID_DELETE_ITEM, "Delete Selected Item", "Delete Selected Item", "Delete Selected Item"},
    {ID_LOCK_DOWN_BROWSER, "Lock Down Web Browser", "Lock Down Web Browser", "Lock Down Web Browser"},
    {ID_RESTORE_BROWSER, "Restore Browser To Default", "Restore Browser To Default", "Restore Browser To Default"},
    {ID_LOAD_WEB_SITE, "Load Selected Web Site", "Load web site", "Load web site"},
    {ID_OPTIONS, "Options", "User settings", "User settings"},
    {ID_STRENGTHEN_VAULT, "Strengthen Vault Encryption...", "Rewrites a database in the older format in the strong one",
     nullptr},
    {ID_PASSWORD_REPORT, "Password Report...", "Lists weak, reused and expiring passwords", nullptr},
    {ID_APP_ABOUT, "&About Karvola...", "Display program information, version number and copyright", "About"},
    {ID_ONLINE_HELP, "Online Help Page", "Load online help page", nullptr},
    {ID_SHOW_POPUP, "Show &Popup Password Window\tCtrl+I", "Show popup password window", "Show popup password window"},
    {ID_FILE_PRINT, nullptr, "Print the active document", "Print"},
    {ID_FIND_ENTRY, "&Find Entry\tCtrl+F",
     "Find entries by words of their name, user name, web site, notes or category", nullptr},
    {ID_EXPAND_ALL, "E&xpand All", "Open every category", nullptr},
    {ID_COLLAPSE_ALL, "&Collapse All", "Close every category", nullptr},
};

// The keys that run commands. No other key is bound. Ctrl+C and Ctrl+P are the Edit menu's
// copy commands wherever the focus is in the window (CCopyKeys keeps the controls from taking
// them); "Print..." has no key of its own. The standard print command, which prints whatever
// the layout holds, is the print preview's button alone.
struct Accelerator {
    int id;
    const char* key;
};

constexpr Accelerator kAccelerators[] = {
    {ID_FILE_NEW, "Ctrl+D"},      {ID_FILE_OPEN, "Ctrl+O"},        {ID_EDIT_COPY, "Ctrl+C"},
    {ID_COPY_PASSWORD, "Ctrl+P"}, {ID_CREATE_NEW_ENTRY, "Ctrl+E"}, {ID_CREATE_NEW_CATEGORY, "Ctrl+N"},
    {ID_FIND_ENTRY, "Ctrl+F"},    {ID_SHOW_POPUP, "Ctrl+I"},
};

// The main menu: drop-down menus of command ids, 0 for a separator.
struct MenuInfo {
    const char* title;
    std::initializer_list<int> items;
};

const MenuInfo kMenus[] = {
    {"&File",
     {ID_FILE_OPEN, ID_FILE_NEW, ID_CHANGE_VAULT_PASSWORD, ID_BACKUP_DATABASE, ID_RESTORE_DATABASE, ID_IMPORT,
      ID_MERGE_DATABASE, 0, ID_CREATE_NEW_CATEGORY, ID_CREATE_NEW_ENTRY, 0, ID_PRINT_ENTRIES, ID_FILE_PRINT_PREVIEW,
      ID_FILE_PRINT_SETUP, 0, ID_APP_EXIT}},
    {"&Edit",
     {ID_EDIT_COPY, ID_COPY_PASSWORD, ID_EMPTY_CLIPBOARD, 0, ID_EDIT_CATEGORY, ID_EDIT_ENTRY, ID_DELETE_ITEM, 0,
      ID_FIND_ENTRY}},
    {"&View", {ID_EXPAND_ALL, ID_COLLAPSE_ALL}},
    {"&Tools",
     {ID_LOCK_DOWN_BROWSER, ID_RESTORE_BROWSER, ID_LOAD_WEB_SITE, ID_SHOW_POPUP, 0, ID_STRENGTHEN_VAULT,
      ID_PASSWORD_REPORT, 0, ID_OPTIONS}},
    {"&Help", {ID_APP_ABOUT, ID_ONLINE_HELP}},
};

// Toolbar 128, 0 for a separator.
constexpr int kToolBar[] = {
    ID_FILE_OPEN,        ID_CREATE_NEW_CATEGORY,
    ID_CREATE_NEW_ENTRY, ID_EDIT_ENTRY,
    ID_DELETE_ITEM,      0,
    ID_EDIT_COPY,        ID_COPY_PASSWORD,
    ID_EMPTY_CLIPBOARD,  0,
    ID_PRINT_ENTRIES,    ID_LOAD_WEB_SITE,
    ID_SHOW_POPUP,
};

const char* AcceleratorFor(int id)
{
    for (const Accelerator& accelerator : kAccelerators) {
        if (accelerator.id == id)
            return accelerator.key;
    }
    return nullptr;
}

// Window placement settings are numbers of the store; a negative coordinate is kept in its
// two's complement form.
int ReadPlacement(const DwordSetting& setting)
{
    return static_cast<std::int32_t>(ReadSettingDword(setting));
}

void WritePlacement(const DwordSetting& setting, int value)
{
    WriteSettingDword(setting, static_cast<std::uint32_t>(value));
}

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    // The class name marks the running copy; the object carries it too.
    setObjectName(QString::fromLatin1(kMainWindowClassName));
    setWindowTitle(QStringLiteral("Karvola"));
    // The frame offers no menu of its own for hiding the bars.
    setContextMenuPolicy(Qt::PreventContextMenu);

    m_pDocument = new CKarvolaDoc(this);
    m_pRouter = new CommandRouter(this);
    m_capsLockProbe = CapsLockState;

    CreateCommands();
    CreateMenu();
    CreateToolBar();
    CreateStatusBar();
    CreateClient();
    CreateHiding();
    CreateEditing();
    CreateWeb();
    CreateTray();
    CreateSearch();
    CreateAccessibility();
    new CCopyKeys(this);

    m_focusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { TrackActiveView(now); });

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        resize(qMin(900, desktop.width() * 4 / 5), qMin(640, desktop.height() * 4 / 5));
    }
    RestoreWindowPlacement();
}

CMainFrame::~CMainFrame()
{
    // The focus moves while the child windows go; this frame no longer follows it.
    disconnect(m_focusWatch);

    // Teardown order: the browser setting that lock-down changed is restored first, then the
    // popup details window saves its placement and goes, then the lock-down window, and the
    // notification-area icon is removed last.
    DestroyWebWindows();

    // The tree's items point into the record list, which goes before the child windows do.
    if (m_pTreeView)
        m_pTreeView->DeleteAllItems();
    ForgetSecrets();
}

void CMainFrame::CreateCommands()
{
    for (const CommandInfo& command : kCommands) {
        QAction* action = m_pRouter->Action(command.id);
        QString text = command.menuText ? QString::fromLatin1(command.menuText) : QString();
        if (const char* key = AcceleratorFor(command.id)) {
            // The key is bound: the menu shows it from the shortcut itself.
            text = text.section(QLatin1Char('\t'), 0, 0);
            action->setShortcut(QKeySequence(QString::fromLatin1(key)));
            addAction(action);
        } else if (text.contains(QLatin1Char('\t'))) {
            // The key after the tab is shown where a bound key would be, and reaches assistive
            // technology as the item's shortcut rather than as part of its name; it binds
            // nothing: a widget shortcut of an action in menus and toolbars never matches.
            action->setShortcut(QKeySequence(text.section(QLatin1Char('\t'), 1)));
            action->setShortcutContext(Qt::WidgetShortcut);
            text = text.section(QLatin1Char('\t'), 0, 0);
        }
        action->setText(text);
        m_pRouter->SetPrompt(command.id, command.prompt ? QString::fromLatin1(command.prompt) : QString(),
                             command.tip ? QString::fromLatin1(command.tip) : QString());
    }

    // The active view carries its commands first, then the frame.
    m_pRouter->AddTarget([this]() -> const CommandHandlers* {
        if (CLeftView* tree = GetTreeView(); tree && GetActiveView() == tree)
            return &tree->Handlers();
        if (CKarvolaView* detail = GetDetailView(); detail && GetActiveView() == detail)
            return &detail->Handlers();
        return nullptr;
    });
    m_pRouter->AddTarget([this]() -> const CommandHandlers* { return &m_handlers; });

    m_handlers.Set(ID_FILE_OPEN, [this] { OpenDatabase(); });
    m_handlers.Set(ID_FILE_NEW, [this] { CreateNewDatabase(); });
    m_handlers.Set(ID_CHANGE_VAULT_PASSWORD, [this] { OnChangeVaultPassword(); });
    m_handlers.Set(ID_STRENGTHEN_VAULT, [this] { OnStrengthenVault(); });
    m_handlers.Set(ID_IMPORT, [this] { OnImport(); });
    m_handlers.Set(ID_PASSWORD_REPORT, [this] { OnPasswordReport(); });
    m_handlers.Set(ID_MERGE_DATABASE, [this] { OnMergeDatabase(); });
    m_handlers.Set(ID_APP_EXIT, [this] { close(); });
    // Print Setup belongs to the application: the router's own handlers come last.
    m_pRouter->SetHandler(ID_FILE_PRINT_SETUP, [this] { OnFilePrintSetup(this); });
}

void CMainFrame::CreateMenu()
{
    for (const MenuInfo& info : kMenus) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(info.title));
        for (const int id : info.items) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(m_pRouter->Action(id));
        }
        m_pRouter->WatchMenu(menu);
    }
}

void CMainFrame::CreateToolBar()
{
    m_wndToolBar = new QToolBar(this);
    m_wndToolBar->setObjectName(QStringLiteral("ToolBar128"));
    m_wndToolBar->setWindowTitle(QStringLiteral("Standard"));
    m_wndToolBar->setMovable(true);
    m_wndToolBar->setFloatable(false);
    m_wndToolBar->setIconSize(QSize(16, 16));
    for (const int id : kToolBar) {
        if (id == 0) {
            m_wndToolBar->addSeparator();
            continue;
        }
        QAction* action = m_pRouter->Action(id);
        action->setIcon(ToolbarIcon(id));
        // The pictures belong to the toolbar; menu items show text alone.
        action->setIconVisibleInMenu(false);
        m_wndToolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    // Toolbar buttons follow the commands' state as menu items do when they open.
    m_pRouter->UpdatePeriodically(250);
}

void CMainFrame::CreateStatusBar()
{
    m_wndStatusBar = statusBar();
    m_pIdleText = new QLabel(QStringLiteral("Ready"), m_wndStatusBar);
    m_wndStatusBar->addWidget(m_pIdleText, 1);
    // The status bar hides its idle text under a message only while the window is shown; a
    // message set while the frame is hidden would be drawn over "Ready".
    connect(m_wndStatusBar, &QStatusBar::messageChanged, m_pIdleText,
            [this](const QString& message) { m_pIdleText->setVisible(message.isEmpty()); });

    m_pCapsLock = new QLabel(m_wndStatusBar);
    m_pCapsLock->setAlignment(Qt::AlignCenter);
    m_pCapsLock->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pCapsLock->setMinimumWidth(m_pCapsLock->fontMetrics().horizontalAdvance(QStringLiteral("CAP")) + 12);
    m_wndStatusBar->addPermanentWidget(m_pCapsLock);

    m_pIndicatorTimer = new QTimer(this);
    m_pIndicatorTimer->setInterval(250);
    connect(m_pIndicatorTimer, &QTimer::timeout, this, &CMainFrame::UpdateCapsLockIndicator);
    m_pIndicatorTimer->start();
}

void CMainFrame::CreateClient()
{
    m_wndSplitter = new QSplitter(Qt::Horizontal, this);
    // The left pane: the search box above the tree.
    auto* treePane = new QWidget(m_wndSplitter);
    treePane->setObjectName(QStringLiteral("TreePane"));
    auto* treeLayout = new QVBoxLayout(treePane);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(2);
    m_pSearchBox = new CSearchBox(treePane);
    m_pTreeView = new CLeftView(m_pDocument, treePane);
    treeLayout->addWidget(m_pSearchBox);
    treeLayout->addWidget(m_pTreeView);
    m_pDetailView = new CKarvolaView(m_pDocument, m_wndSplitter);
    m_pTreeView->SetCommandRouter(m_pRouter);
    m_wndSplitter->addWidget(treePane);
    m_wndSplitter->addWidget(m_pDetailView);
    m_wndSplitter->setStretchFactor(0, 0);
    m_wndSplitter->setStretchFactor(1, 1);
    m_wndSplitter->setSizes({200, 600});
    m_wndSplitter->setChildrenCollapsible(false);
    setCentralWidget(m_wndSplitter);
    m_pActiveView = m_pTreeView;

    setWindowIcon(ProgramIcon());
}

void CMainFrame::InitialUpdateFrame()
{
    if (m_pDetailView)
        m_pDetailView->OnInitialUpdate();
    if (m_pTreeView) {
        m_pTreeView->OnInitialUpdate();
        m_pTreeView->setFocus();
    }
    m_pRouter->UpdateEnabled();
}

CLeftView* CMainFrame::GetTreeView() const
{
    return m_pTreeView;
}

CKarvolaView* CMainFrame::GetDetailView() const
{
    return m_pDetailView;
}

QWidget* CMainFrame::GetActiveView() const
{
    return m_pActiveView;
}

void CMainFrame::TrackActiveView(QWidget* focused)
{
    for (QWidget* widget = focused; widget; widget = widget->parentWidget()) {
        if (widget == m_pTreeView || widget == m_pDetailView) {
            m_pActiveView = widget;
            return;
        }
    }
}

bool CMainFrame::event(QEvent* event)
{
    switch (AppMessageOf(event)) {
    case WM_STARTUP_STEP:
        OnStartupStep();
        return true;
    case WM_ACTIVATE_INSTANCE:
        OnActivateInstance();
        return true;
    case WM_LOAD_WEB_SITE:
        LoadSelectedWebSite();
        return true;
    case WM_TRAY_NOTIFY:
        OnTrayNotify(static_cast<AppMessageEvent*>(event)->LParam());
        return true;
    default:
        return QMainWindow::event(event);
    }
}

// --- Start-up. ---

void CMainFrame::OnStartupStep()
{
    // Started hidden: the vault is asked for when the user shows the window.
    if (ReadSettingDword(Setting::MinimizeOnStart) != 0)
        return;
    if (ReadSettingString(Setting::LastDataPath).empty())
        CreateNewDatabase();
    else
        OpenDatabase();
}

void CMainFrame::OnActivateInstance()
{
    // The second copy already made the window visible. A vault dialog that is already up
    // (the start-up's, say) is asking for the vault: a second one is not stacked on it.
    if (m_strVaultPassword.empty() && m_nVaultDialogsUp == 0)
        OpenDatabase();
}

// --- Placement. ---

void CMainFrame::RestoreWindowPlacement()
{
    const int right = ReadPlacement(Setting::MainWndX2);
    if (right < 1)
        return;
    const int bottom = ReadPlacement(Setting::MainWndY2);
    const int top = ReadPlacement(Setting::MainWndY1);
    const int left = ReadPlacement(Setting::MainWndX1);

    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->availableGeometry();
    // A minimized window was stored with a negative corner; a rectangle larger than the
    // desktop (after a change of resolution) is not used either. One that only sticks out
    // past the right or bottom edge is.
    if (desktop.width() < right - left || desktop.height() < bottom - top)
        return;
    // A Wayland compositor places windows itself: only the size is restored there.
    if (IsWaylandSession()) {
        PlaceFrame(QRect(frameGeometry().topLeft(), QSize(right - left, bottom - top)));
        return;
    }
    if (left < 0 || top < 0)
        return;
    PlaceFrame(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
}

void CMainFrame::SaveWindowPlacement()
{
    // The window's outer rectangle in screen coordinates, right and bottom exclusive.
    QRect frame = m_pendingFrame ? *m_pendingFrame : frameGeometry();
    // On Wayland a window never learns where it is (Qt reports 0,0): the stored corner stays
    // and only the size is written, relative to it. The size is the one the compositor gave.
    if (IsWaylandSession())
        frame =
            QRect(QPoint(ReadPlacement(Setting::MainWndX1), ReadPlacement(Setting::MainWndY1)), frameGeometry().size());
    WritePlacement(Setting::MainWndX1, frame.left());
    WritePlacement(Setting::MainWndY1, frame.top());
    WritePlacement(Setting::MainWndX2, frame.left() + frame.width());
    WritePlacement(Setting::MainWndY2, frame.top() + frame.height());
}

void CMainFrame::PlaceFrame(const QRect& frame)
{
    m_pendingFrame = frame;
    move(frame.topLeft());
    resize(frame.size());
    ApplyPendingFrame();
}

void CMainFrame::ApplyPendingFrame()
{
    // A minimised window keeps its rectangle for when it is restored: moving or resizing it
    // now makes some window managers restore it on the spot.
    if (!m_pendingFrame || isMinimized())
        return;
    const QWindow* handle = windowHandle();
    const QMargins margins = handle ? handle->frameMargins() : QMargins();
    if (margins.isNull())
        return;
    const QRect frame = *m_pendingFrame;
    m_pendingFrame.reset();
    move(frame.topLeft());
    resize(frame.width() - margins.left() - margins.right(), frame.height() - margins.top() - margins.bottom());
}

void CMainFrame::SettlePendingFrame()
{
    ApplyPendingFrame();
    // Without a window manager the frame has no margins: the rectangle stands as placed.
    if (m_pendingFrame && !isMinimized())
        QTimer::singleShot(1000, this, [this] {
            if (!isMinimized())
                m_pendingFrame.reset();
        });
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    SettlePendingFrame();
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    if (isVisible())
        ApplyPendingFrame();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        ApplyPendingFrame();
}

// --- Status bar. ---

void CMainFrame::SetMessageText(const QString& text)
{
    m_wndStatusBar->showMessage(text);
}

QString CMainFrame::GetMessageText() const
{
    const QString message = m_wndStatusBar->currentMessage();
    return message.isEmpty() ? m_pIdleText->text() : message;
}

void CMainFrame::SetCapsLockProbe(std::function<std::optional<bool>()> probe)
{
    m_capsLockProbe = std::move(probe);
    UpdateCapsLockIndicator();
}

void CMainFrame::UpdateCapsLockIndicator()
{
    const std::optional<bool> on = m_capsLockProbe ? m_capsLockProbe() : std::nullopt;
    const QString text = on.value_or(false) ? QStringLiteral("CAP") : QString();
    if (m_pCapsLock->text() != text)
        m_pCapsLock->setText(text);
}

// --- Searching and the tree's view. ---

void CMainFrame::CreateSearch()
{
    m_pTreeSearch = new CTreeSearch(m_pSearchBox, m_pTreeView, this);
    // "/" focuses the box too: where a text field has the focus, the field takes the key.
    m_pRouter->Action(ID_FIND_ENTRY)
        ->setShortcuts({QKeySequence(QStringLiteral("Ctrl+F")), QKeySequence(QStringLiteral("/"))});
    m_handlers.Set(ID_FIND_ENTRY, [this] { m_pTreeSearch->FocusBox(); });
    m_handlers.Set(ID_EXPAND_ALL, [this] {
        if (CLeftView* tree = GetTreeView())
            tree->ExpandAllCategories();
    });
    m_handlers.Set(ID_COLLAPSE_ALL, [this] {
        if (CLeftView* tree = GetTreeView())
            tree->CollapseAllCategories();
    });
}

void CMainFrame::ShowVaultTitle(bool shown)
{
    setWindowTitle(shown && !m_strVaultPath.empty()
                       ? QStringLiteral("Karvola - %1").arg(FromFileSystem(FileNameOf(m_strVaultPath)))
                       : QStringLiteral("Karvola"));
}
