#pragma once

#include "app/TrayIcon.h"
#include "core/VaultFileGuard.h"
#include "core/VaultSession.h"
#include "platform/InstanceLink.h"
#include "ui/Commands.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CKarvolaDoc;
class CKarvolaView;
class CLeftView;
class CMyLockDown;
struct RecordList;
class CPassPopupDlg;
class CSearchBox;
class CTreeSearch;
class CVaultWatcher;
class QLabel;
class SessionEvents;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;

// The program's only top-level window: the category tree on the left and the entry detail
// view on the right, a toolbar and a status bar. It holds what the whole user interface
// shares while the program runs (the open vault: m_strVaultPath, m_strVaultPassword and
// m_records, the record list behind the tree, owned and wiped by VaultSession) and routes
// every menu, toolbar and accelerator command by its id.
class CMainFrame : public QMainWindow, public VaultSession {
    Q_OBJECT

public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Gives both views their first update; the tree view then posts WM_STARTUP_STEP.
    void InitialUpdateFrame();

    // The panes; null while the window is being built or torn down.
    CLeftView* GetTreeView() const;
    CKarvolaView* GetDetailView() const;
    CKarvolaDoc* GetDocument() const { return m_pDocument; }
    // The search box above the tree and what it does to the tree.
    CSearchBox* GetSearchBox() const { return m_pSearchBox; }
    CTreeSearch* GetTreeSearch() const { return m_pTreeSearch; }

    // Commands: the router every menu, toolbar, accelerator and context menu goes through,
    // and the commands the frame carries. Commands of the active view come first.
    CommandRouter& Router() { return *m_pRouter; }
    CommandHandlers& Handlers() { return m_handlers; }
    // The pane that gets view commands first: the one that last had the focus.
    QWidget* GetActiveView() const;

    // --- The open vault. ---
    // Asks for a vault and its password and loads it; true when a vault was loaded. Every
    // command that finds m_strVaultPassword empty runs this first.
    bool OpenDatabase();
    // Runs the create dialog and loads the new vault.
    void CreateNewDatabase();
    // Turns a vault text into the record list and the tree (re-saving the vault when a
    // category record has to go), then selects the item selected last.
    void RebuildTree(std::string text);
    // The same from the vault's records, read in document order.
    void RebuildTree(std::vector<std::string>&& records);
    // Writes the record list to the vault file; with rebuild, rebuilds the tree from what
    // was written. False when nothing was saved.
    bool SaveRecords(bool rebuild);
    // Remembers the selected item by category name and description, across runs.
    void SaveLastSelection();
    void RestoreLastSelection();
    // A vault just opened shows an entry at once: when the last selection is not found, the
    // tree's first entry is selected.
    void SelectFirstEntryUnlessSelected();
    // Command 32802: gives the vault file a new password.
    void OnChangeVaultPassword();
    // Command 32827: rewrites the open legacy vault in format 2, keeping the legacy file beside it.
    void OnStrengthenVault();
    void OnImport();  // File > Import... (app/MainFrameImport.cpp)
    // Command 33240: the password report of the open vault; a double-clicked entry is selected.
    void OnPasswordReport();
    // The status-bar pane that says the open vault uses the older, weaker format (hidden
    // otherwise).
    QLabel* VaultFormatNotice() const { return m_pFormatNotice; }
    // Makes the window the active one with the tree in the keyboard focus, as it is to be
    // whenever a vault dialog has closed; a hidden or minimised window stays as it is.
    void FocusTreeView();

    // --- Editing the open vault: every change is written to the file at once, then the tree
    // is rebuilt from what was written. ---
    void OnCreateNewEntry();     // 32772
    void OnCreateNewCategory();  // 32774
    void OnEditCategory();       // 32789
    void OnEditEntry();          // 32790
    void OnDeleteItem();         // 32791
    void DeleteSelectedEntry();
    void OnBackupDatabase();   // 32787
    void OnRestoreDatabase();  // 32786

    // --- Other programs writing the open vault file. ---
    // The file changed on disk (the watcher says so): unless a dialog is up, reread it and
    // rebuild the tree and the icon's menu, keeping the selection where it still exists. A
    // file that no longer opens with the password held is said so and asked for again.
    void OnVaultFileChanged();
    // Copies of the open vault that sync tools left beside it: each that opens with the vault's
    // key or password is merged into it through the write road and the user told what came
    // in; one that does not is kept and the user told where it is and how to merge it.
    void MergeConflictCopies();
    // File > "Merge Database..." (33200): another vault file merged into the open one, after
    // its password where it differs and a look at the list of changes.
    void OnMergeDatabase();
    // What watches the open vault file; null until a vault was chosen.
    CVaultWatcher* VaultWatcher() const { return m_pVaultWatcher; }
    // The status text after the vault was updated from its file, changed by another program.
    static QString UpdatedFromFileMessage(const std::string& vaultPath);

    // --- Messages. ---
    // WM_STARTUP_STEP: open the last vault, or create one, unless starting hidden.
    void OnStartupStep();
    // WM_ACTIVATE_INSTANCE: a second copy showed this window; ask for the vault if none is open.
    void OnActivateInstance();

    // --- Hiding, forgetting the password, the clipboard. ---
    // The one-shot timer that forgets the vault password a while after the window hid.
    static constexpr int IDT_CLEAR_PASSWORDS = 12;

    // Closing the window (title bar, Alt+F4, command 57665): asks whether to hide or close
    // when the settings say so, then hides the window or lets it close. True: it closes.
    bool OnClose();
    // Command 32805: shows the hidden window (asking for the vault when it was forgotten), or
    // hides the visible one.
    void OnShowHide();
    // Command 32804: ends the program at once, asking nothing and leaving the clipboard alone.
    void OnExitNow();
    // Run after every hiding: forgets the vault password now, starts the timer that forgets
    // it later, or leaves it, as ClearPassOnMinimize says.
    void ArmClearPasswords();
    // A timer of the frame ran out.
    void OnTimer(int id);
    // Forgets the vault password and everything shown of the vault, and empties the
    // clipboard.
    void ClearPasswords();
    // The session locked, the screen saver came on or the machine goes to sleep: as
    // ClearPasswords, without a message, when ClearPassOnScreenSaver is 1.
    void OnSessionLocked();
    // What tells the frame of those moments.
    const SessionEvents* SessionWatch() const { return m_pSessionEvents; }
    // Before a web site opens: hides the window when AutoHideAppWhenLoadURL says so.
    void AutoHideAfterLaunch();
    // Commands 57634, 32785 and 32798.
    void OnCopyUserName();
    void OnCopyPassword();
    void OnEmptyClipboard();

    // Whether the window is out of the user's way: hidden, or minimised in its place.
    bool IsHiddenFromUser() const;
    // The clear-passwords timer, so that tests can read its period and run it out.
    QTimer* ClearPasswordsTimer() const { return m_pClearTimer; }
    // Where the frame learns whether the desktop has a notification area to hide into (the
    // default asks the desktop: NotificationAreaAvailable); without one hiding minimises the
    // window.
    void SetTrayAvailableProbe(std::function<bool()> probe);

    // Id of the running clear-passwords timer, 0 when none runs.
    int m_nClearTimer = 0;

    // --- Web sites and the browser lock-down. ---
    // Command 1033 and WM_LOAD_WEB_SITE: opens the shown entry's web site, with the popup
    // details window and the browser lock-down when the settings and the entry ask for them.
    void LoadSelectedWebSite();
    // Command 32822: shows the shown logon entry in the popup details window.
    void ShowPopupDetails();
    // Switches the browser's extensions off; autoUnlock restores them after a delay.
    void LockBrowser(bool autoUnlock);
    // Writes the browser's remembered extension switch back.
    void RestoreBrowser();
    void OnLockDownBrowser();  // 32820
    void OnOnlineHelp();       // 32793
    // What opens an address in the web browser (LaunchWebSite unless a test replaces it).
    void SetWebLauncher(std::function<void(const std::string&)> launcher);
    CPassPopupDlg* Popup() const { return m_pPopup; }
    CMyLockDown* LockDown() const { return m_pLockDown; }

    // --- The notification-area icon and the options. ---
    // WM_TRAY_NOTIFY: a mouse message on the icon.
    void OnTrayNotify(qintptr mouseMessage);
    // Commands 32900 to 33100: opens the web site of the entry listed at that place of the
    // icon's "Load web site:" menu.
    void OnLoadTrayEntry(int id);
    // Command 32826: the options dialog.
    void OnOptions();
    // Starts out of the way: in the notification area, or minimised where there is none.
    void StartHidden();
    // A second copy asked for the window: it comes up from wherever it was put out of the way.
    void ShowForActivation();
    // Follows the notification area: the icon docks when one appears; a window hidden in it
    // is minimised when it goes away, so that the user can still reach it.
    void CheckTrayAvailable();
    CTrayIcon& TrayIcon() { return m_trayIcon; }
    // Where a chosen entry's web site is opened, given the entry's index in m_records.
    void SetRecordSiteLoader(std::function<void(std::size_t)> loader);

    // --- Placement. ---
    void RestoreWindowPlacement();
    void SaveWindowPlacement();

    // --- Status bar. ---
    // Text in the message pane until the next prompt replaces it.
    void SetMessageText(const QString& text);
    // What the message pane shows now ("Ready" when idle).
    QString GetMessageText() const;
    // The Caps Lock indicator pane: "CAP" while Caps Lock is on.
    QLabel* CapsLockIndicator() const { return m_pCapsLock; }
    // Where the indicator reads the Caps Lock state (nothing: unknown); the default asks the
    // desktop (CapsLockState).
    void SetCapsLockProbe(std::function<std::optional<bool>()> probe);
    void UpdateCapsLockIndicator();

    // The loaded status message for a vault path.
    static QString LoadedMessage(const std::string& vaultPath);

signals:
    // The frame closed: the program ends.
    void Closed();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows a record list built from a vault: the tree, the icon's menu, the last selection.
    void ShowRecordList(RecordList list);
    // Whether renaming the category oldName to newName may go ahead: asks first when another
    // category already has that name, as the two then become one.
    bool MayRenameCategoryOnto(const std::string& oldName, const std::string& newName);
    // What the entry editors list categories from: one record of each category.
    std::vector<std::string> EditorCategories() const;
    // The record list is what reading the vault file as it is now would give.
    bool RecordsAreTheFile() const;
    void CreateCommands();
    void CreateMenu();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateClient();
    void CreateHiding();
    void CreateEditing();
    void CreateWeb();
    // The search box's commands: Ctrl+F and "/" focus it; View > Expand All and Collapse All.
    void CreateSearch();
    // The title names the vault shown: "Karvola - NAME.kvf", or "Karvola" when none is.
    void ShowVaultTitle(bool shown);
    // The frame's part of teardown for the web windows: restore the browser, then save the
    // popup's placement and destroy it, then the lock-down window.
    void DestroyWebWindows();
    // What a change of the open vault makes of the vault text on disk: the text to write, or
    // nothing (with refusal set to what to tell the user, or left empty to say nothing).
    // changedElsewhere: the file is not what this window last read or wrote. The change may
    // take the text over (it is wiped either way).
    using VaultChange =
        std::function<std::optional<std::string>(std::string& current, bool changedElsewhere, QString& refusal)>;
    // Every write of the open vault goes through here. Under the vault's lock it compares the
    // file with what was last read or written, reads it as it is now, applies the change to
    // that text and saves it; then, with rebuild, rebuilds the tree from what was written and,
    // when another program had changed the file, says the vault was updated from it. A file
    // that no longer opens with the password gets nothing written (VaultNoLongerOpens). A
    // failed save shows failureMessage. True when the change was saved.
    // fromList, when given, makes the change from the shown record list instead, while that
    // list is what the file holds (RecordsAreTheFile): the file is then not read again.
    using ListChange = std::function<std::optional<std::string>(QString& refusal)>;
    bool WriteOpenVault(const VaultChange& change, const QString& failureMessage, bool rebuild = true,
                        const std::function<void()>& beforeRebuild = {}, const ListChange& fromList = {});
    // The vault file changed and no longer opens with the password held: forgets the password
    // and what is shown of the vault; with askNow, says so in a message and asks for the vault
    // again, else says so in the status bar.
    void VaultNoLongerOpens(bool askNow);
    // Notes the open vault's file as it is now (before it is read) and watches it.
    void RememberVaultFile();
    // Reads the vault file again and rebuilds from it, keeping the selection; with announce,
    // says in the status bar that the vault was updated from its file. False (having said
    // nothing) when it no longer opens.
    bool ReloadVaultFromFile(bool announce);
    // The resave a rebuild asks for, written only over the file the text came from.
    bool ResaveUnchangedVault(const std::string& document);
    // The window's text edge follows the vault's text (app/MainFrameText.cpp); a format-2 text
    // of the first revision is converted to the UTF-8 revision and written back first.
    void AdoptVaultTextEncoding(std::string& text);
    // The same for a vault read as records: the encoding their ids tell.
    void AdoptRecordsTextEncoding(std::vector<std::string>& records, const std::string& version);
    // The record selected in the tree: its index in m_records, or nothing.
    std::optional<std::size_t> SelectedRecordIndex() const;
    // The guard of every command that needs the open vault: asks for the vault when its
    // password is not held (with needsPath, also when no vault was ever chosen); when there
    // still is none, shows refusal and gives false.
    bool RequireOpenVault(const QString& refusal, bool needsPath = false);
    void TrackActiveView(QWidget* focused);
    // Empties the tree and the detail pane and makes path and password the open vault's.
    void TakeVault(const std::string& path, const std::string& password);
    // What is shown of the vault goes: the tree, the detail pane, the records behind them
    // (wiped) and the icon's menu of their web sites.
    void ClearShownVault();
    // Builds the record list with build and shows it. The records shown until now are freed
    // first, so that the new ones take their memory: a rebuild holds one list, not two.
    void RebuildTreeWith(const std::function<RecordList()>& build);
    // Reads the vault just taken (TakeVault) and, when it is one, shows it with the loaded
    // message; otherwise says why in a message when it is not a wrong password. The result
    // tells the caller which.
    VaultRead LoadTakenVault();
    // Shows or hides the older-format pane for the open vault's format.
    void ShowVaultFormatNotice();
    // After a strengthening: says that the legacy copy kept beside the vault is as weak as
    // before, names older weak copies beside it, and offers to delete the kept one.
    void OfferToDeleteLegacyCopy(const std::string& keptCopy);
    // Sets the window's outer rectangle; the frame is known only once the window manager
    // decorated the window, so the size is corrected then.
    void PlaceFrame(const QRect& frame);
    void ApplyPendingFrame();
    // Applies the rectangle once the window is up and not minimised, or lets it stand where
    // no window manager gives the frame margins.
    void SettlePendingFrame();
    // Every way of hiding goes through these two: out of the way into the notification
    // area (or minimised where there is none), and back.
    void HideWindow();
    void ShowHiddenWindow();
    void KillClearTimer();
    // ClearPasswords, with the message shown when the clipboard cannot be emptied (none when
    // empty).
    void ForgetVault(const QString& emptyClipboardFailure);
    void CreateTray();
    // Names, keys and announcements for assistive technology (MainFrameAccess.cpp).
    void CreateAccessibility();
    // The icon's menu of web sites from m_records.
    void RebuildTrayMenu();
    void UpdateShowHideText();
    // Opens the web site of the record at index (shown in the detail view), with the popup
    // details window and the browser lock-down when the settings and the entry ask for them.
    void LoadRecordWebSite(std::size_t index);
    // What every way of opening an entry's site shares: the popup when the settings ask for
    // it, the lock-down when the entry asks for it, hiding, then the browser.
    void OpenWebSite(const std::string& url, bool lockDown);
    // True when the text went to the clipboard.
    bool CopyToClipboard(bool (CKarvolaView::*get)(std::string&) const, const QString& failureMessage);

    QSplitter* m_wndSplitter = nullptr;
    QStatusBar* m_wndStatusBar = nullptr;
    QToolBar* m_wndToolBar = nullptr;
    CTrayIcon m_trayIcon;
    QLabel* m_pIdleText = nullptr;
    QLabel* m_pCapsLock = nullptr;
    QLabel* m_pFormatNotice = nullptr;
    QTimer* m_pIndicatorTimer = nullptr;
    std::function<std::optional<bool>()> m_capsLockProbe;

    CKarvolaDoc* m_pDocument = nullptr;
    QPointer<CLeftView> m_pTreeView;
    QPointer<CKarvolaView> m_pDetailView;
    CSearchBox* m_pSearchBox = nullptr;
    CTreeSearch* m_pTreeSearch = nullptr;
    QPointer<QWidget> m_pActiveView;

    CommandRouter* m_pRouter = nullptr;
    CommandHandlers m_handlers;

    QMetaObject::Connection m_focusWatch;
    std::optional<QRect> m_pendingFrame;
    QTimer* m_pClearTimer = nullptr;
    SessionEvents* m_pSessionEvents = nullptr;
    std::function<bool()> m_trayAvailable;
    // The window was minimised in place of hiding it; the state to come back to.
    bool m_bMinimisedForHide = false;
    Qt::WindowStates m_stateBeforeHide;
    // The last answer of the notification-area probe, and the timer that asks it again.
    bool m_bTrayAvailable = false;
    QTimer* m_pTrayWatch = nullptr;
    std::function<void(std::size_t)> m_loadRecordSite;
    // Command 32804 is closing the frame: nothing is asked.
    bool m_bExitNow = false;

    // A vault dialog (open or create) is up; a second copy's request must not stack another.
    int m_nVaultDialogsUp = 0;

    // The open vault's file as last read or written, and what watches it for other writers.
    VaultFileGuard m_vaultFile;
    // The file state the record list was built from, when it was built from the file as
    // m_vaultFile last noted it and nothing was written back: while the file is still in that
    // state, the list is what reading it again would give.
    std::optional<VaultFileState> m_recordsBuiltFrom;
    CVaultWatcher* m_pVaultWatcher = nullptr;
    // A write of the vault is under way: the watcher waits for it.
    bool m_bWritingVault = false;
    // The watcher saw a change while a dialog was up: it looks again a little later.
    bool m_bVaultChangePending = false;
    // Conflict copies beside the open vault that were kept and told of (app/MainFrameConflicts.cpp).
    std::set<std::string> m_toldConflictCopies;

    CPassPopupDlg* m_pPopup = nullptr;   // created on first use, owned
    CMyLockDown* m_pLockDown = nullptr;  // created on first use, owned
    std::function<void(const std::string&)> m_webLauncher;
    bool m_bTearingDown = false;
};

// Gives the tree the keyboard focus when it goes out of scope. Every command that shows a
// vault dialog holds one, so however the command ends, arrow keys and shortcuts work at once:
// the desktop may leave no window of the program active once a dialog closes.
class CTreeFocusOnExit {
public:
    explicit CTreeFocusOnExit(CMainFrame* frame) : m_pFrame(frame) {}
    ~CTreeFocusOnExit()
    {
        if (m_pFrame)
            m_pFrame->FocusTreeView();
    }
    CTreeFocusOnExit(const CTreeFocusOnExit&) = delete;
    CTreeFocusOnExit& operator=(const CTreeFocusOnExit&) = delete;

private:
    QPointer<CMainFrame> m_pFrame;
};
