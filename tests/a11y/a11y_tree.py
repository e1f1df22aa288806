"""Reading Karvola's accessible tree over AT-SPI: finding windows and objects, and judging
each window as a screen-reader user meets it."""

import time

# Roles a user acts on. Any other object counts too when it takes the keyboard focus.
ACTIONABLE_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "spin button", "text",
    "password text", "entry", "menu item", "check menu item", "radio menu item", "menu", "page tab",
    "tree item", "list item", "table cell", "tree", "tree table", "list", "list box", "table", "slider",
    "link", "date editor",
}
EDIT_ROLES = {"text", "password text", "entry", "spin button"}

# Texts of the choices that are radio buttons: one of a group is chosen.
RADIO_TEXTS = {
    "Username and password logon entry", "Credit card details entry",
    "Print current item", "Print all items", "Choose items to print",
    "Do not empty passwords from memory when in the notification area",
    "Empty passwords from memory when in the notification area",
    "Empty passwords from memory when in the notification area after",
    "Automatically restore default browser security settings after",
    "Leave browser secure until I restore it",
    "Password never expires as default for new entries", "Password expires after",
}


class Node:
    """One accessible object as read once: what the checks and the tables need."""

    def __init__(self, pyatspi, acc, depth, in_menu):
        self.depth = depth
        self.in_menu = in_menu
        self.role = acc.getRoleName()
        self.name = acc.name or ""
        self.description = acc.description or ""
        states = acc.getState()
        self.showing = states.contains(pyatspi.STATE_SHOWING)
        self.focusable = states.contains(pyatspi.STATE_FOCUSABLE)
        self.focused = states.contains(pyatspi.STATE_FOCUSED)
        self.editable = states.contains(pyatspi.STATE_EDITABLE)
        self.selected = states.contains(pyatspi.STATE_SELECTED)
        self.text = ""
        try:
            self.text = acc.queryText().getText(0, -1) or ""
        except NotImplementedError:
            pass
        except Exception:
            pass
        self.labelled = False
        try:
            for relation in acc.getRelationSet():
                if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                    self.labelled = True
        except Exception:
            pass
        try:
            self.attributes = dict(a.split(":", 1) for a in acc.getAttributes() if ":" in a)
        except Exception:
            self.attributes = {}
        self.acc = acc

    @property
    def actionable(self):
        if not (self.showing or self.in_menu):
            return False
        if self.role in ("separator", "menu bar", "scroll bar", "tool bar", "status bar"):
            return False
        return self.role in ACTIONABLE_ROLES or self.focusable

    def label(self):
        return f"{self.role} '{self.name}'"


def walk(pyatspi, acc, depth=0, in_menu=False, limit=4000):
    """Every object under acc, depth first."""
    nodes = []
    stack = [(acc, depth, in_menu)]
    while stack and len(nodes) < limit:
        current, level, menu = stack.pop()
        try:
            node = Node(pyatspi, current, level, menu)
        except Exception:
            continue
        nodes.append(node)
        menu_below = menu or node.role in ("menu bar", "menu", "popup menu")
        try:
            count = current.childCount
        except Exception:
            count = 0
        children = []
        for i in range(min(count, 2000)):
            try:
                child = current.getChildAtIndex(i)
            except Exception:
                child = None
            if child is not None:
                children.append((child, level + 1, menu_below))
        stack.extend(reversed(children))
    return nodes


def application(pyatspi, name="Karvola", timeout=20):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.name == name:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    raise AssertionError(f"no accessible application named {name!r}")


def find_window(pyatspi, title, timeout=15, showing=True):
    """The top-level window of this title, once it shows."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        app = application(pyatspi)
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            try:
                if window is not None and window.name == title and (
                        not showing or window.getState().contains(pyatspi.STATE_SHOWING)):
                    return window
            except Exception:
                pass
        time.sleep(0.2)
    raise AssertionError(f"no window titled {title!r} showed")


def window_gone(pyatspi, title, timeout=10):
    deadline = time.time() + timeout
    while time.time() < deadline:
        app = application(pyatspi)
        still = False
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            try:
                if window is not None and window.name == title and window.getState().contains(
                        pyatspi.STATE_SHOWING):
                    still = True
            except Exception:
                pass
        if not still:
            return
        time.sleep(0.2)
    raise AssertionError(f"the window titled {title!r} stayed open")


def find(pyatspi, root, predicate, timeout=10):
    deadline = time.time() + timeout
    while True:
        for node in walk(pyatspi, root):
            if predicate(node):
                return node
        if time.time() > deadline:
            raise AssertionError("no such object")
        time.sleep(0.2)


class FocusEvents:
    """The focus as AT-SPI announces it. Popup menus are no children of any window in the
    accessible tree: a screen reader learns of them, and of their items, from focus events."""

    def __init__(self, pyatspi):
        from gi.repository import GLib

        self.pyatspi = pyatspi
        self.context = GLib.MainContext.default()
        self.last = None
        pyatspi.Registry.registerEventListener(self._on_focus, "object:state-changed:focused")

    def _on_focus(self, event):
        if event.detail1:
            self.last = event.source

    def menu_item(self):
        """The menu item that last took the focus, while its menu is still shown."""
        while self.context.pending():
            self.context.iteration(False)
        if self.last is None:
            return None
        try:
            node = Node(self.pyatspi, self.last, 0, True)
        except Exception:
            return None
        return node if node.role.endswith("menu item") and node.showing else None


_focus_events = None


def watch_focus_events(pyatspi):
    global _focus_events
    _focus_events = FocusEvents(pyatspi)


def focused(pyatspi, timeout=5):
    """What holds the keyboard focus: the chosen item of an open menu; else, in the active
    window, the deepest focused object (a text box rather than its inner filler), and in a
    tree, table or list its focused or else selected item."""
    deadline = time.time() + timeout
    while True:
        app = application(pyatspi)
        item = _focus_events.menu_item() if _focus_events else None
        if item is not None:
            return item
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            try:
                if window is None or not window.getState().contains(pyatspi.STATE_ACTIVE):
                    continue
            except Exception:
                continue
            nodes = walk(pyatspi, window)
            candidates = [n for n in nodes if n.focused and n.role not in ("frame", "dialog", "window")]
            named = [n for n in candidates if n.role not in ("filler", "panel", "scroll pane")]
            candidates = named or candidates
            if candidates:
                node = max(candidates, key=lambda n: n.depth)
                if node.role in ("tree", "tree table", "table", "list", "list box"):
                    items = walk(pyatspi, node.acc)[1:]
                    chosen = [n for n in items if n.focused] or [n for n in items if n.selected]
                    if chosen:
                        return chosen[0]
                return node
        if time.time() > deadline:
            return None
        time.sleep(0.2)


def centre(pyatspi, node):
    x, y, w, h = node.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return x + w // 2, y + h // 2


class WindowReport:
    """What the check finds in one window."""

    def __init__(self, title, nodes, secrets):
        self.title = title
        self.actionable = [n for n in nodes if n.actionable]
        self.unnamed = [n for n in self.actionable if not n.name.strip()]
        self.tabbed_names = [n for n in nodes if "\t" in n.name]
        self.wrong_roles = [n for n in nodes if n.role in ("check box", "check menu item") and
                            n.name.replace("&", "").strip() in RADIO_TEXTS]
        self.unlabelled_edits = [n for n in self.actionable if n.role in EDIT_ROLES and not n.labelled]
        self.exposed = []
        for node in nodes:
            for what, secret in secrets.items():
                for field, value in (("name", node.name), ("description", node.description), ("text", node.text)):
                    if secret and secret in value:
                        self.exposed.append(f"{what} in the {field} of {node.label()}")

    @property
    def failures(self):
        return len(self.unnamed) + len(self.tabbed_names) + len(self.wrong_roles) + len(self.exposed)

    def row(self):
        return (self.title, len(self.actionable), len(self.unnamed), len(self.tabbed_names), len(self.wrong_roles),
                len(self.exposed), len(self.unlabelled_edits))

    def details(self):
        lines = []
        for node in self.unnamed:
            lines.append(f"  unnamed: {node.role} (description '{node.description}')")
        for node in self.tabbed_names:
            lines.append(f"  name with a tab: {node.role} {node.name!r}")
        for node in self.wrong_roles:
            lines.append(f"  radio button reported as: {node.label()}")
        for exposed in self.exposed:
            lines.append(f"  secret exposed: {exposed}")
        for node in self.unlabelled_edits:
            lines.append(f"  edit without a label relation: {node.label()}")
        return lines


HEADER = ("window", "actionable", "unnamed", "tab in name", "wrong role", "secrets shown", "edits unlabelled")


def print_table(reports):
    rows = [HEADER] + [tuple(str(c) for c in r.row()) for r in reports]
    widths = [max(len(row[i]) for row in rows) for i in range(len(HEADER))]
    for index, row in enumerate(rows):
        print(" | ".join(cell.ljust(widths[i]) for i, cell in enumerate(row)))
        if index == 0:
            print("-+-".join("-" * w for w in widths))
