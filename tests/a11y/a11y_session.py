"""A private desktop session for accessibility tests: a session bus, the AT-SPI bus with
accessibility switched on, a virtual X display with openbox, and Karvola with its own home,
XDG folders and settings store, opening a sample vault. Everything it starts is stopped again
when the session closes, whatever happened in between.

pyatspi reads the session bus address when it is first imported, so it is imported only
after the session has started (Session.start returns the module).
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

AT_SPI_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

VAULT_PASSWORD = "Sample-Vault-7"

# The sample vault's secrets. None of them may reach assistive technology as plain text.
SECRETS = {
    "password": "Wq7#pLm2vX",
    "previous password": "Old!Pass4zz",
    "card number": "4929 1234 5678 9012",
    "verification number": "8264",
    "vault password": VAULT_PASSWORD,
}

# Long enough for the slowest step that reads the clipboard after a copy; not the default 10,
# so the status bar is seen to say the real setting.
CLEAR_CLIPBOARD_SECONDS = 45

LOGON_CATEGORY = "Email accounts"
LOGON_ENTRY = "Home mail"
LOGON_USER = "ann.example"
CARD_CATEGORY = "Credit Cards"
CARD_ENTRY = "Visa"


def _vault_text():
    def logon(category, description, user, password, old, url, notes):
        return (
            f"<Entry><Header>{category}</Header><Description>{description}</Description>"
            f"<CreditCard>FALSE</CreditCard><UserID>{user}</UserID><Password>{password}</Password>"
            f"<URL>{url}</URL><Notes>{notes}</Notes><Expires></Expires>"
            f"<LockDownBrowser>FALSE</LockDownBrowser><PasswordOld>{old}</PasswordOld></Entry>"
        )

    return (
        "<Version>1.1</Version>"
        + logon(LOGON_CATEGORY, LOGON_ENTRY, LOGON_USER, SECRETS["password"], SECRETS["previous password"],
                "https://mail.example.org", "Second address: ann@example.net")
        + logon(LOGON_CATEGORY, "Work mail", "a.sample", "r4T!kz9Qe-w", "", "https://work.example.com", "")
        + f"<Entry><Header>{CARD_CATEGORY}</Header><Description>{CARD_ENTRY}</Description>"
        f"<CreditCard>TRUE</CreditCard><CardType>Visa</CardType>"
        f"<CardNumber>{SECRETS['card number']}</CardNumber><NameOnCard>Ann Sample</NameOnCard>"
        f"<Expiredate>09/29</Expiredate><CCVNumber>{SECRETS['verification number']}</CCVNumber>"
        f"<BankName>Example Bank</BankName><BillingPhone>+44 20 5550 0199</BillingPhone></Entry>"
    ).encode("cp1252")


def _write_legacy_vault(path, text, password):
    # The legacy format, which the openssl command writes too: AES-256-CBC under the password
    # zero-padded to 32 bytes, a zero IV.
    key = password.encode("cp1252").ljust(32, b"\0").hex()
    subprocess.run(["openssl", "enc", "-aes-256-cbc", "-K", key, "-iv", "0" * 32, "-out", path],
                   input=text, check=True)


class SessionError(Exception):
    pass


class Session:
    def __init__(self, program):
        self.program = os.path.realpath(program)
        self.work = tempfile.mkdtemp(prefix="karvola-a11y-")
        self.processes = []
        self.env = {}
        self.karvola = None
        self.karvola_log = os.path.join(self.work, "karvola.log")

    # --- starting ----------------------------------------------------------------------

    def _spawn(self, args, log, **kwargs):
        out = open(os.path.join(self.work, log), "wb")
        process = subprocess.Popen(args, stdout=kwargs.pop("stdout", out), stderr=out, env=self.env,
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def _wait_for_file(self, path, what):
        for _ in range(100):
            if os.path.exists(path) and os.path.getsize(path) > 0:
                with open(path) as f:
                    return f.readline().strip()
            time.sleep(0.1)
        raise SessionError(f"{what} did not start")

    def start(self):
        folders = {}
        for name in ("home", "config", "data", "cache", "runtime", "bus"):
            folders[name] = os.path.join(self.work, name)
            os.mkdir(folders[name], 0o700)
        self.vault = os.path.join(folders["home"], "Sample.kvf")
        _write_legacy_vault(self.vault, _vault_text(), VAULT_PASSWORD)
        self.registry = os.path.join(self.work, "registry")
        with open(self.registry, "w") as f:
            f.write("[HKEY_LOCAL_MACHINE\\SOFTWARE\\ORNSWELL\\Karvola\\Settings]\n"
                    f'"LastDataPath"="{self.vault}"\n'
                    '"MainWndX1"=dword:00000010\n"MainWndY1"=dword:00000010\n'
                    '"MainWndX2"=dword:00000330\n"MainWndY2"=dword:00000250\n'
                    f'"ClearClipboardTimeSecs"=dword:{CLEAR_CLIPBOARD_SECONDS:08x}\n')

        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": folders["home"],
            "XDG_CONFIG_HOME": folders["config"],
            "XDG_DATA_HOME": folders["data"],
            "XDG_CACHE_HOME": folders["cache"],
            "XDG_RUNTIME_DIR": folders["runtime"],
            "KARVOLA_REGISTRY": self.registry,
            "LANG": "C.UTF-8",
        }
        for keep in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if keep in os.environ:
                self.env[keep] = os.environ[keep]

        address_file = os.path.join(self.work, "session.address")
        with open(address_file, "w") as address:
            self._spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                         f"--address=unix:tmpdir={folders['bus']}"], "session-bus.log", stdout=address)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._wait_for_file(address_file, "The session bus")

        display_file = os.path.join(self.work, "display")
        with open(display_file, "w") as display:
            self._spawn(["Xvfb", "-displayfd", str(display.fileno()), "-screen", "0", "1024x768x24",
                         "-nolisten", "tcp"], "xvfb.log", pass_fds=(display.fileno(),))
        self.env["DISPLAY"] = ":" + self._wait_for_file(display_file, "Xvfb")

        self._spawn([AT_SPI_BUS_LAUNCHER, "--launch-immediately"], "at-spi-bus.log")
        self._set_accessibility_enabled()

        self._spawn(["openbox"], "openbox.log")
        for _ in range(100):
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                   capture_output=True, text=True)
            if "window id" in probe.stdout:
                break
            time.sleep(0.1)

        # pyatspi speaks to the buses named in this process's environment.
        os.environ.update(self.env)
        import pyatspi  # noqa: E402  (needs the buses above)

        self.pyatspi = pyatspi
        env = dict(self.env, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QT_QPA_PLATFORM="xcb")
        out = open(self.karvola_log, "wb")
        self.karvola = subprocess.Popen([self.program], stdout=out, stderr=out, env=env,
                                        start_new_session=True)
        self.processes.append(self.karvola)
        return pyatspi

    def _set_accessibility_enabled(self):
        # The AT-SPI bus launcher owns org.a11y.Bus once it runs; toolkits export their
        # accessible trees while org.a11y.Status IsEnabled is true.
        for _ in range(100):
            result = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                 "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                 "variant:boolean:true"], env=self.env, capture_output=True)
            if result.returncode == 0:
                return
            time.sleep(0.1)
        raise SessionError("The AT-SPI bus did not start")

    # --- stopping ----------------------------------------------------------------------

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                process.wait()
        shutil.rmtree(self.work, ignore_errors=True)

    def karvola_output(self):
        try:
            with open(self.karvola_log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    # --- the keyboard and the mouse, through xdotool -------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True)

    def keys(self, *keys):
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)
            time.sleep(0.15)

    def type_text(self, text):
        self.xdotool("type", "--delay", "20", text)

    def click_at(self, x, y):
        self.xdotool("mousemove", "--sync", str(x), str(y), "click", "1")
        time.sleep(0.2)

    def window_ids(self, title):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], env=self.env,
                                capture_output=True, text=True)
        return result.stdout.split()

    def activate_window(self, title):
        for window in self.window_ids(title)[:1]:
            subprocess.run(["xdotool", "windowactivate", "--sync", window], env=self.env, capture_output=True)

    def screenshot(self):
        # Where KARVOLA_A11Y_SCREENSHOT names a file, the screen as it was when a step failed.
        target = os.environ.get("KARVOLA_A11Y_SCREENSHOT")
        if target:
            subprocess.run(["import", "-window", "root", target], env=self.env, capture_output=True)

    def clipboard(self):
        result = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=self.env, capture_output=True,
                                timeout=5)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else ""
