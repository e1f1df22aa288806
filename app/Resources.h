#pragma once

// Resource and command ids of the main program. Code, menus, toolbars and tests address
// every resource and command by these numbers.

// Resources.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDR_MAINFRAME = 128;     // menu, accelerators, toolbar and title
inline constexpr int IDS_WELCOME_TEXT = 129;  // the detail pane's text when nothing is shown
inline constexpr int IDB_PRODUCT = 139;       // product picture, 70 x 50
inline constexpr int IDI_KARVOLA = 179;       // program icon
inline constexpr int IDB_TREE_IMAGES = 193;   // tree image strip, 14 cells of 16 x 16
inline constexpr int IDR_TRAY_MENU = 200;

// Commands of the framework's standard range.
inline constexpr int ID_FILE_NEW = 57600;   // Create New Database
inline constexpr int ID_FILE_OPEN = 57601;  // Open Database
inline constexpr int ID_FILE_PRINT_SETUP = 57606;
inline constexpr int ID_FILE_PRINT = 57607;  // Ctrl+P
inline constexpr int ID_FILE_PRINT_DIRECT = 57608;
inline constexpr int ID_FILE_PRINT_PREVIEW = 57609;
inline constexpr int ID_EDIT_COPY = 57634;  // Copy Username to Clipboard
inline constexpr int ID_APP_ABOUT = 57664;
inline constexpr int ID_APP_EXIT = 57665;

// The program's own commands.
inline constexpr int ID_LOAD_WEB_SITE = 1033;
inline constexpr int ID_CREATE_NEW_ENTRY = 32772;
inline constexpr int ID_CREATE_NEW_CATEGORY = 32774;
inline constexpr int ID_COPY_PASSWORD = 32785;
inline constexpr int ID_RESTORE_DATABASE = 32786;
inline constexpr int ID_BACKUP_DATABASE = 32787;
inline constexpr int ID_EDIT_CATEGORY = 32789;
inline constexpr int ID_EDIT_ENTRY = 32790;
inline constexpr int ID_DELETE_ITEM = 32791;
inline constexpr int ID_ONLINE_HELP = 32793;
inline constexpr int ID_EMPTY_CLIPBOARD = 32798;
inline constexpr int ID_CHANGE_VAULT_PASSWORD = 32802;
inline constexpr int ID_PRINT_ENTRIES = 32803;  // "&Print...": the print selection
inline constexpr int ID_EXIT_NOW = 32804;
inline constexpr int ID_SHOW_HIDE = 32805;
inline constexpr int ID_TRAY_LOAD_WEB_SITE = 32813;
inline constexpr int ID_LOCK_DOWN_BROWSER = 32820;
inline constexpr int ID_RESTORE_BROWSER = 32821;
inline constexpr int ID_SHOW_POPUP = 32822;
inline constexpr int ID_OPTIONS = 32826;
inline constexpr int ID_STRENGTHEN_VAULT = 32827;  // rewrites a legacy vault in format 2
inline constexpr int ID_IMPORT = 33300;            // File > Import...
inline constexpr int ID_PASSWORD_REPORT = 33240;   // Tools > "Password Report..."
inline constexpr int ID_TRAY_ENTRY_FIRST = 32900;  // tray "Load web site:" items
inline constexpr int ID_TRAY_ENTRY_LAST = 33100;
// Searching and the tree's view (33220 to 33239).
inline constexpr int ID_FIND_ENTRY = 33220;      // Ctrl+F and "/": the search box above the tree
inline constexpr int ID_EXPAND_ALL = 33221;      // View > Expand All
inline constexpr int ID_COLLAPSE_ALL = 33222;    // View > Collapse All
inline constexpr int ID_MERGE_DATABASE = 33200;  // merges another vault file into the open one

// Images of the tree strip.
inline constexpr int kImageCategory = 0;
inline constexpr int kImageEntry = 9;
inline constexpr int kImageCategoryExpired = 12;
inline constexpr int kImageEntryExpired = 13;
inline constexpr int kTreeImageCount = 14;
inline constexpr int kTreeImageSize = 16;
