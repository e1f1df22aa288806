#!/usr/bin/python3
"""Karvola as a screen-reader user meets it, read over AT-SPI.

  a11y_check.py windows KARVOLA   opens every window and dialog it can reach and judges each
                                  one's accessible tree; prints a table per window and fails on
                                  an actionable object without a name, a name carrying a tab
                                  and its key, a radio button reported as a check box, or a
                                  secret of the sample vault exposed as plain text.
  a11y_check.py keyboard KARVOLA  opens the vault, finds an entry, copies its user name and
                                  password and edits it with keys alone, reading the focus from
                                  AT-SPI after each step.

The program runs in a session of its own (a11y_session.py), stopped whatever the result.
Exit code 77 (skipped) when a tool is missing.
"""

import shutil
import sys
import time

import a11y_session
import a11y_tree
from a11y_session import SECRETS, Session

LOAD_TITLE = "Karvola - Select Database To Load"
FRAME_TITLE = "Karvola - Sample.kvf"  # the main window names the open vault


class Driver:
    """The program driven through xdotool, its objects found over AT-SPI."""

    def __init__(self, session, pyatspi):
        self.session = session
        self.at = pyatspi

    def window(self, title, timeout=15):
        return a11y_tree.find_window(self.at, title, timeout)

    def object(self, root, role=None, name=None, description=None, showing=True, timeout=10):
        def matches(node):
            return ((role is None or node.role in (role if isinstance(role, tuple) else (role,))) and
                    (name is None or node.name.replace("&", "") == name) and
                    (description is None or node.description == description) and
                    (not showing or node.showing))
        return a11y_tree.find(self.at, root, matches, timeout)

    def click(self, node):
        x, y = a11y_tree.centre(self.at, node)
        self.session.click_at(x, y)

    def press(self, title, *keys):
        self.session.activate_window(title)
        self.session.keys(*keys)

    def menu_command(self, menu, item):
        frame = self.window(FRAME_TITLE)
        self.click(self.object(frame, ("menu item", "menu"), menu))
        self.click(self.object(frame, "menu item", item))

    def open_vault(self):
        load = self.window(LOAD_TITLE, timeout=30)
        self.click(self.object(load, "password text"))
        self.session.type_text(a11y_session.VAULT_PASSWORD)
        self.session.keys("Return")
        a11y_tree.window_gone(self.at, LOAD_TITLE)
        return self.window(FRAME_TITLE)

    def select_entry(self, category, entry):
        frame = self.window(FRAME_TITLE)
        self.session.activate_window(FRAME_TITLE)
        item = self.object(frame, None, category, timeout=15)
        self.click(item)
        self.session.keys("Right")
        self.click(self.object(frame, None, entry))
        time.sleep(0.5)

    def report(self, label, title):
        time.sleep(0.6)
        window = self.window(title)
        nodes = a11y_tree.walk(self.at, window)
        return a11y_tree.WindowReport(label, nodes, SECRETS)

    def close_dialog(self, title, key="Escape", attempts=3):
        # A window just shown may not have the keyboard yet when the key arrives (the window
        # manager maps and activates it in its own time): the key is pressed again while the
        # window stays.
        for attempt in range(attempts):
            self.press(title, key)
            try:
                a11y_tree.window_gone(self.at, title, timeout=5)
                return
            except AssertionError:
                if attempt == attempts - 1:
                    raise


def check_windows(driver):
    reports = []
    load = driver.window(LOAD_TITLE, timeout=30)
    reports.append(driver.report("load", LOAD_TITLE))

    driver.click(driver.object(load, "push button", "Create new"))
    reports.append(driver.report("new vault", "Karvola - Create New Database"))
    driver.close_dialog("Karvola - Create New Database")

    driver.open_vault()
    driver.select_entry(a11y_session.LOGON_CATEGORY, a11y_session.LOGON_ENTRY)
    reports.append(driver.report("main window, logon shown", FRAME_TITLE))

    frame = driver.window(FRAME_TITLE)
    driver.click(driver.object(frame, "push button", description="Show popup password window", timeout=5)
                 if not _named(driver, frame, "Show popup password window")
                 else driver.object(frame, "push button", "Show popup password window"))
    reports.append(driver.report("popup details", "Karvola - Details"))
    driver.close_dialog("Karvola - Details", "alt+F4")

    driver.menu_command("Edit", "Edit Selected Entry")
    reports.append(driver.report("logon editor", "Karvola - Edit Entry"))
    driver.close_dialog("Karvola - Edit Entry")

    driver.select_entry(a11y_session.CARD_CATEGORY, a11y_session.CARD_ENTRY)
    reports.append(driver.report("main window, card shown", FRAME_TITLE))

    driver.press(FRAME_TITLE, "ctrl+e")
    driver.window("Karvola - Choose Entry Type")
    reports.append(driver.report("choose entry type", "Karvola - Choose Entry Type"))
    # The arrow keys choose among the radio buttons: Down, then Enter, makes a card entry.
    driver.press("Karvola - Choose Entry Type", "Down", "Return")
    reports.append(driver.report("card editor", "Karvola - New Credit Card Entry"))
    driver.close_dialog("Karvola - New Credit Card Entry")

    driver.menu_command("Tools", "Options")
    reports.append(driver.report("options", "Karvola - Options"))
    driver.close_dialog("Karvola - Options")

    driver.menu_command("File", "Print...")  # Ctrl+P copies the password
    items = driver.window("Karvola - Print Items")
    reports.append(driver.report("print items", "Karvola - Print Items"))
    driver.click(driver.object(items, ("radio button", "check box"), "Choose items to print"))
    driver.click(driver.object(items, "push button", "Print"))
    reports.append(driver.report("print selection", "Karvola - Select Items To Print"))
    driver.close_dialog("Karvola - Select Items To Print")

    driver.menu_command("File", "Change Database Password")
    reports.append(driver.report("change password", "Karvola - Change Database Password"))
    driver.close_dialog("Karvola - Change Database Password")

    driver.press(FRAME_TITLE, "alt+F4")
    reports.append(driver.report("hide or close", "Karvola - Hide or Close Application"))

    print()
    a11y_tree.print_table(reports)
    print()
    for report in reports:
        details = report.details()
        if details:
            print(f"{report.title}:")
            print("\n".join(details))
    failures = sum(r.failures for r in reports)
    print(f"\n{failures} problem(s) that fail the check")
    return 1 if failures else 0


def _named(driver, root, name):
    try:
        driver.object(root, "push button", name, timeout=1)
        return True
    except AssertionError:
        return False


class Walk:
    """Steps of the keyboard walk, each followed by the focus AT-SPI reports."""

    def __init__(self, driver):
        self.driver = driver
        self.failures = []

    def focus(self):
        node = a11y_tree.focused(self.driver.at)
        return node

    def step(self, what, keys=(), window=None, expect_role=None, expect_name=None, settle=0.4):
        if window:
            self.driver.session.activate_window(window)
        self.driver.session.keys(*keys)
        time.sleep(settle)
        deadline = time.time() + 5
        node = self.focus()
        while time.time() < deadline and not self._matches(node, expect_role, expect_name):
            time.sleep(0.2)
            node = self.focus()
        shown = node.label() if node else "nothing"
        ok = self._matches(node, expect_role, expect_name)
        print(f"{'ok ' if ok else 'BAD'} {what:<48} keys {' '.join(keys) or '-':<22} focus: {shown}")
        if not ok:
            self.failures.append(f"{what}: focus on {shown}, wanted {expect_role or ''} {expect_name or ''}")
        return node

    @staticmethod
    def _matches(node, role, name):
        if node is None:
            return role is None and name is None
        roles = role if isinstance(role, tuple) else (role,)
        return (role is None or node.role in roles) and (name is None or node.name.replace("&", "") == name)

    def expect(self, what, ok, detail=""):
        print(f"{'ok ' if ok else 'BAD'} {what}{': ' + detail if detail else ''}")
        if not ok:
            self.failures.append(f"{what} {detail}")


def status_text(driver):
    frame = driver.window(FRAME_TITLE)
    bar = driver.object(frame, "status bar", timeout=5)
    texts = [bar.name]
    for node in a11y_tree.walk(driver.at, bar.acc):
        texts.append(node.name)
        texts.append(node.text)
    return " | ".join(t for t in texts if t)


def keyboard_walk(driver):
    a11y_tree.watch_focus_events(driver.at)
    walk = Walk(driver)
    session = driver.session
    driver.window(LOAD_TITLE, timeout=30)
    walk.step("the load dialog opens on the password", window=LOAD_TITLE, expect_role="password text")
    session.type_text(a11y_session.VAULT_PASSWORD)
    # The opened vault shows its first entry: the first category stands open.
    walk.step("Enter opens the vault: the first entry has the focus", ["Return"], expect_name=a11y_session.CARD_ENTRY,
              settle=1.5)
    walk.step("Home: the first category", ["Home"], window=FRAME_TITLE, expect_name=a11y_session.CARD_CATEGORY)
    walk.step("Left closes it, Down: the next category", ["Left", "Down"], expect_name=a11y_session.LOGON_CATEGORY)
    walk.step("Right opens it, Down: its first entry", ["Right", "Down"], expect_name=a11y_session.LOGON_ENTRY)

    walk.step("Menu key: the entry's context menu", ["Menu"], expect_role="menu item",
              expect_name="Copy Username to Clipboard")
    walk.step("Escape closes it: back on the entry", ["Escape"], expect_name=a11y_session.LOGON_ENTRY)
    walk.step("Shift+F10: the same menu", ["shift+F10"], expect_role="menu item",
              expect_name="Copy Username to Clipboard")
    walk.step("Escape closes it", ["Escape"], expect_name=a11y_session.LOGON_ENTRY)

    for what, keys, value, said in (("user name", ["alt+e", "c"], a11y_session.LOGON_USER, "User name copied"),
                                     ("password", ["alt+e", "p"], SECRETS["password"], "Password copied")):
        session.activate_window(FRAME_TITLE)
        session.keys(*keys)
        time.sleep(0.5)
        walk.expect(f"{'+'.join(keys)} copies the {what}", session.clipboard() == value)
        status = status_text(driver)
        wanted = f"{said}; it will be cleared in {a11y_session.CLEAR_CLIPBOARD_SECONDS} s"
        walk.expect(f"the status bar says: {wanted}", wanted in status, status)
        walk.expect("the status bar shows no secret", value not in status or what == "user name")
        walk.step("the focus stays on the entry", expect_name=a11y_session.LOGON_ENTRY)

    walk.step("Tab: the detail pane's first field", ["Tab"], expect_role="text", expect_name="Description:")
    walk.step("Shift+Tab: back on the entry", ["shift+Tab"], expect_name=a11y_session.LOGON_ENTRY)

    walk.step("Ctrl+I: the popup details window", ["ctrl+i"], settle=1.0)
    popup = driver.window("Karvola - Details")
    walk.expect("the popup shows", popup is not None)
    driver.close_dialog("Karvola - Details", "alt+F4")
    walk.step("back on the entry", window=FRAME_TITLE, expect_name=a11y_session.LOGON_ENTRY)

    walk.step("Enter edits the entry", ["Return"], expect_role=("text", "combo box"), settle=1.0)
    driver.window("Karvola - Edit Entry")
    walk.step("Alt+N: the notes box", ["alt+n"], expect_role="text", expect_name="Notes")
    session.keys("ctrl+End")
    session.type_text(" Walked by keys.")
    walk.step("Alt+S saves: back on the entry", ["alt+s"], expect_name=a11y_session.LOGON_ENTRY, settle=1.5)
    frame = driver.window(FRAME_TITLE)
    notes = driver.object(frame, "text", "Notes:", timeout=5)
    walk.expect("the detail pane shows the new notes", notes.text.endswith("Walked by keys."), notes.text)

    print()
    if walk.failures:
        print(f"{len(walk.failures)} step(s) failed:")
        for failure in walk.failures:
            print("  " + failure)
        return 1
    print("The keyboard walk passed.")
    return 0


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("windows", "keyboard"):
        print(__doc__, file=sys.stderr)
        return 2
    for tool in ("dbus-daemon", "Xvfb", "openbox", "xdotool", "xprop", "xclip", "openssl", "dbus-send"):
        if shutil.which(tool) is None:
            print(f"{tool} is not installed (scripts/deps.sh installs it)", file=sys.stderr)
            return 77
    try:
        import gi  # noqa: F401
    except ImportError:
        print("python3-pyatspi is not installed (scripts/deps.sh installs it)", file=sys.stderr)
        return 77

    session = Session(sys.argv[2])
    status = 1
    try:
        pyatspi = session.start()
        driver = Driver(session, pyatspi)
        status = check_windows(driver) if sys.argv[1] == "windows" else keyboard_walk(driver)
    except Exception as error:  # a step that could not run fails the test, saying which
        import traceback
        traceback.print_exc()
        print(f"FAILED: {error}")
        session.screenshot()
        status = 1
    finally:
        if status != 0:
            output = session.karvola_output()
            if output:
                print("--- Karvola's output:\n" + output)
        session.close()
    return status


if __name__ == "__main__":
    sys.exit(main())
