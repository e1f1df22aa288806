#!/usr/bin/env python3
"""One vault on two devices, end to end through two real Syncthing instances on this machine.

Each scenario changes the vault on both devices while they are apart, lets Syncthing bring
them together (it keeps the file saved last and leaves the other as a conflict copy), merges
the copy with karvola-cli, and checks that both devices end with the same vault holding every
change from both sides and no conflict copy.

Syncthing talks to 127.0.0.1 only. Each instance is configured before its first start, and the
configuration is checked before it starts: no discovery, relays, NAT, crash or usage reports
or upgrades; listen and GUI/API addresses on 127.0.0.1; every device, the defaults' template
included, reachable only at tcp://127.0.0.1:PORT. Where the kernel allows it, the whole test
runs in a network namespace of its own that holds nothing but the loopback interface. The
REST API is asked on 127.0.0.1 with the instance's API key, never through a proxy. Both
instances stop when the test ends, whatever the result (and with the test if it is killed).

usage: sync_two_devices.py --cli KARVOLA_CLI --edit SYNC_VAULT_EDIT [--window SYNC_WINDOW]
"""

import argparse
import copy
import ctypes
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
import xml.etree.ElementTree as ET

LOOPBACK = "127.0.0.1"
FOLDER_ID = "karvola-vaults"
OFF_OPTIONS = (
    "globalAnnounceEnabled",
    "localAnnounceEnabled",
    "relaysEnabled",
    "natEnabled",
    "crashReportingEnabled",
    "startBrowser",
    "announceLANAddresses",
)
SETTLE_TIMEOUT_S = 90
PASSWORD = "first pass"
NEW_PASSWORD = "second pass"


def fail(message):
    raise AssertionError(message)


# --- The network namespace: nothing but loopback. -------------------------------------------

def in_private_network():
    return os.environ.get("KARVOLA_SYNC_NETNS") == "1"


def rerun_in_private_network():
    """Runs this script again in a network namespace with only 'lo', when the kernel allows."""
    if in_private_network() or not shutil.which("unshare") or not shutil.which("ip"):
        return None
    probe = subprocess.run(["unshare", "-rn", "true"], capture_output=True)
    if probe.returncode != 0:
        print("note: no private network namespace here; the checked configuration alone keeps "
              "Syncthing on 127.0.0.1", flush=True)
        return None
    env = dict(os.environ, KARVOLA_SYNC_NETNS="1")
    script = 'ip link set lo up && exec "$0" "$@"'
    return subprocess.call(["unshare", "-rn", "sh", "-c", script, sys.executable] + sys.argv, env=env)


# --- Syncthing instances. --------------------------------------------------------------------

def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((LOOPBACK, 0))
        return s.getsockname()[1]


def die_with_parent():
    """Child side of Popen: the instance is killed when this test process goes."""
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGKILL, 0, 0, 0)


# No proxy from the environment: every request goes straight to 127.0.0.1.
DIRECT = urllib.request.build_opener(urllib.request.ProxyHandler({}))


class Device:
    def __init__(self, name, root):
        self.name = name
        self.home = os.path.join(root, name, "syncthing")
        self.folder = os.path.join(root, name, "vaults")
        self.listen_port = free_port()
        self.gui_port = free_port()
        self.process = None
        self.device_id = None
        self.api_key = None
        os.makedirs(os.path.join(self.folder, ".stfolder"))

    # Configuration, before the first start.
    def generate(self, env):
        subprocess.run(["syncthing", "generate", "--home=" + self.home, "--no-default-folder",
                        "--skip-port-probing"], env=env, check=True, capture_output=True)
        root = ET.parse(self.config_path()).getroot()
        self.device_id = root.find("device").get("id")
        self.api_key = root.find("gui/apikey").text

    def config_path(self):
        return os.path.join(self.home, "config.xml")

    def configure(self, peer):
        tree = ET.parse(self.config_path())
        root = tree.getroot()
        options = root.find("options")
        for name in OFF_OPTIONS:
            set_child(options, name, "false")
        set_child(options, "urAccepted", "-1")
        set_child(options, "autoUpgradeIntervalH", "0")
        # No STUN either, and quick reconnection after a resume.
        set_child(options, "stunKeepaliveStartS", "0")
        set_child(options, "reconnectionIntervalS", "1")
        for listen in options.findall("listenAddress"):
            options.remove(listen)
        ET.SubElement(options, "listenAddress").text = "tcp://%s:%d" % (LOOPBACK, self.listen_port)
        root.find("gui").set("tls", "false")
        root.find("gui/address").text = "%s:%d" % (LOOPBACK, self.gui_port)

        template = root.find("defaults/device")
        set_addresses(template, peer.listen_port)
        for device in root.findall("device"):
            root.remove(device)
        for position, member in enumerate((self, peer)):
            device = copy.deepcopy(template)
            device.set("id", member.device_id)
            device.set("name", member.name)
            set_addresses(device, member.listen_port)
            root.insert(position, device)

        folder = copy.deepcopy(root.find("defaults/folder"))
        folder.set("id", FOLDER_ID)
        folder.set("label", "Vaults")
        folder.set("path", self.folder)
        folder.set("rescanIntervalS", "5")
        folder.set("fsWatcherEnabled", "true")
        folder.set("fsWatcherDelayS", "1")
        for device in folder.findall("device"):
            folder.remove(device)
        for position, member in enumerate((self, peer)):
            device = ET.Element("device", {"id": member.device_id, "introducedBy": ""})
            ET.SubElement(device, "encryptionPassword")
            folder.insert(position, device)
        root.insert(0, folder)
        tree.write(self.config_path())

    def check_config(self, peer):
        """Refuses to start an instance whose configuration could reach beyond 127.0.0.1."""
        root = ET.parse(self.config_path()).getroot()
        options = root.find("options")
        for name in OFF_OPTIONS:
            expect_values(options, name, ["false"])
        expect_values(options, "urAccepted", ["-1"])
        expect_values(options, "autoUpgradeIntervalH", ["0"])
        expect_values(options, "listenAddress", ["tcp://%s:%d" % (LOOPBACK, self.listen_port)])
        expect_values(root, "gui/address", ["%s:%d" % (LOOPBACK, self.gui_port)])
        devices = root.findall("device") + root.findall("defaults/device")
        if len(root.findall("device")) != 2 or len(root.findall("defaults/device")) != 1:
            fail("%s: expected two devices and one device template" % self.name)
        for device in devices:
            addresses = [a.text for a in device.findall("address")]
            if not addresses or any(not re.fullmatch(r"tcp://127\.0\.0\.1:\d+", a or "") for a in addresses):
                fail("%s: device %s has addresses %s" % (self.name, device.get("id"), addresses))
        known = {self.device_id, peer.device_id}
        for folder in root.findall("folder"):
            if {d.get("id") for d in folder.findall("device")} - known:
                fail("%s: folder %s is shared with an unknown device" % (self.name, folder.get("id")))

    # Running.
    def start(self, env, log_dir):
        run_env = dict(env, STNOUPGRADE="1", STNODEFAULTFOLDER="1")
        log = open(os.path.join(log_dir, "syncthing-%s.log" % self.name), "wb")
        self.process = subprocess.Popen(
            ["syncthing", "serve", "--home=" + self.home, "--no-browser", "--no-restart", "--no-upgrade"],
            env=run_env, stdout=log, stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        log.close()

    def api(self, method, path, timeout=5):
        request = urllib.request.Request("http://%s:%d%s" % (LOOPBACK, self.gui_port, path), method=method,
                                         headers={"X-API-Key": self.api_key})
        with DIRECT.open(request, timeout=timeout) as response:
            body = response.read()
        return json.loads(body) if body else None

    def stop(self):
        if not self.process or self.process.poll() is not None:
            return
        try:
            self.api("POST", "/rest/system/shutdown")
            self.process.wait(timeout=10)
        except Exception:  # noqa: BLE001 - whatever went wrong, the instance goes
            self.process.kill()
            self.process.wait()


def set_child(parent, name, value):
    child = parent.find(name)
    if child is None:
        child = ET.SubElement(parent, name)
    child.text = value


def set_addresses(device, port):
    for address in device.findall("address"):
        device.remove(address)
    address = ET.Element("address")
    address.text = "tcp://%s:%d" % (LOOPBACK, port)
    device.insert(0, address)


def expect_values(parent, path, wanted):
    found = [e.text for e in parent.findall(path)]
    if found != wanted:
        fail("config: %s is %s, expected %s" % (path, found, wanted))


def wait_until(what, condition, timeout=SETTLE_TIMEOUT_S, interval=0.25):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            if condition():
                return
        except OSError:
            pass  # the API is not up yet
        time.sleep(interval)
    fail("timed out waiting for " + what)


def connected(a, b):
    connections = a.api("GET", "/rest/system/connections")["connections"]
    return connections.get(b.device_id, {}).get("connected", False)


# --- The shared folder. ----------------------------------------------------------------------

def folder_files(device):
    """The folder's files by name with their bytes; Syncthing's own files left out."""
    files = {}
    for name in os.listdir(device.folder):
        if name.startswith(".stfolder") or name.startswith(".stversions") or name.startswith(".syncthing."):
            continue
        if name.startswith("~syncthing~"):
            continue
        with open(os.path.join(device.folder, name), "rb") as f:
            files[name] = f.read()
    return files


def idle(device, peer):
    status = device.api("GET", "/rest/db/status?folder=" + FOLDER_ID)
    if status["state"] != "idle" or status["needFiles"] or status["needDeletes"] or status["inSyncFiles"] != \
            status["globalFiles"]:
        return False
    completion = device.api("GET", "/rest/db/completion?folder=%s&device=%s" % (FOLDER_ID, peer.device_id))
    return completion["completion"] == 100 and completion["needItems"] == 0


def settle(a, b):
    """Waits until both devices are connected, idle, and hold the same files twice running."""
    last = [None]

    def settled():
        if not (connected(a, b) and connected(b, a) and idle(a, b) and idle(b, a)):
            last[0] = None
            return False
        files_a, files_b = folder_files(a), folder_files(b)
        same = files_a == files_b
        stable = same and last[0] == files_a
        last[0] = files_a if same else None
        return stable

    wait_until("the devices to settle", settled, interval=0.5)


def conflict_copies(device, vault_name):
    stem, ext = os.path.splitext(vault_name)
    pattern = re.compile(re.escape(stem) + r"\.sync-conflict-\d{8}-\d{6}-[A-Z0-9]{7}" + re.escape(ext) + "$")
    return sorted(n for n in os.listdir(device.folder) if pattern.match(n))


# --- Karvola. --------------------------------------------------------------------------------

class Karvola:
    def __init__(self, cli, edit, env):
        self.cli = cli
        self.edit_tool = edit
        self.env = env

    def run(self, args, lines, expect=0):
        done = subprocess.run(args, input="".join(l + "\n" for l in lines).encode(), env=self.env,
                              capture_output=True, timeout=60)
        if done.returncode != expect:
            fail("%s gave %d, expected %d:\n%s%s" % (" ".join(args), done.returncode, expect,
                                                     done.stdout.decode(errors="replace"),
                                                     done.stderr.decode(errors="replace")))
        return done

    def create(self, vault):
        self.run([self.cli, "create", "--no-default-categories", "--weak-password-ok", vault], [PASSWORD])

    def add(self, vault, password, description, entry_password):
        self.run([self.edit_tool, "add", vault, "Web sites", description, entry_password], [password])

    def edit(self, vault, password, description, entry_password):
        self.run([self.edit_tool, "edit", vault, description, entry_password], [password])

    def remove(self, vault, password, description):
        self.run([self.edit_tool, "rm", vault, description], [password])

    def passwd(self, vault, old, new):
        self.run([self.cli, "passwd", "--weak-password-ok", vault], [old, new, new])

    def merge(self, vault, other, password, other_password):
        lines = [password] if other_password == password else [password, other_password]
        return self.run([self.cli, "merge", vault, other], lines)

    def entries(self, vault, password):
        """Description -> password of every entry, from karvola-cli's CSV export."""
        import csv
        import io
        out = self.run([self.cli, "export", vault, "--format", "csv"], [password]).stdout.decode()
        return {row["Description"]: row["Password"] for row in csv.DictReader(io.StringIO(out, newline=""))}


# --- The scenarios: the first change, then two seconds later the other device's. -------------

class Scenario:
    def __init__(self, name, base, first_on, first, second, expect, final_password=PASSWORD,
                 vault_password=PASSWORD, copy_password=PASSWORD):
        self.name = name
        self.base = base              # entries the vault starts with: description -> password
        self.first_on = first_on      # "A" or "B": the device that changes first
        self.first = first            # fn(karvola, vault path)
        self.second = second
        self.expect = expect          # fn(entries) -> None, raises when something is lost
        self.final_password = final_password  # opens the merged vault
        # After the sync: the vault holds the second save, the conflict copy the first.
        self.vault_password = vault_password
        self.copy_password = copy_password


def has(description, password):
    def check(entries):
        if entries.get(description) != password:
            fail("%r should hold %r, the vault holds %s" % (description, password, sorted(entries)))
    return check


def lacks(description):
    def check(entries):
        if description in entries:
            fail("%r should be deleted, the vault still holds it" % description)
    return check


def kept_as_copy(description, password):
    def check(entries):
        copies = [d for d, p in entries.items() if d != description and d.startswith(description) and p == password]
        if not copies:
            fail("the losing version %r of %r is nowhere in %s" % (password, description, sorted(entries)))
    return check


def all_of(*checks):
    def check(entries):
        for c in checks:
            c(entries)
    return check


def scenarios():
    add = lambda d, p, pw=PASSWORD: lambda k, v: k.add(v, pw, d, p)  # noqa: E731
    edit = lambda d, p: lambda k, v: k.edit(v, PASSWORD, d, p)  # noqa: E731
    remove = lambda d: lambda k, v: k.remove(v, PASSWORD, d)  # noqa: E731
    passwd = lambda k, v: k.passwd(v, PASSWORD, NEW_PASSWORD)  # noqa: E731
    return [
        Scenario("add on A, add on B", {}, "A", add("Alpha", "a-pass"), add("Beta", "b-pass"),
                 all_of(has("Alpha", "a-pass"), has("Beta", "b-pass"))),
        Scenario("add on B, add on A", {}, "B", add("Beta", "b-pass"), add("Alpha", "a-pass"),
                 all_of(has("Alpha", "a-pass"), has("Beta", "b-pass"))),
        Scenario("edit on A, edit on B", {"Mail": "base"}, "A", edit("Mail", "from-a"), edit("Mail", "from-b"),
                 all_of(has("Mail", "from-b"), kept_as_copy("Mail", "from-a"))),
        Scenario("delete on A, edit on B", {"Mail": "base"}, "A", remove("Mail"), edit("Mail", "edited"),
                 has("Mail", "edited")),
        Scenario("edit on A, delete on B", {"Mail": "base"}, "A", edit("Mail", "edited"), remove("Mail"),
                 lacks("Mail")),
        Scenario("add on A, passwd on B", {"Mail": "base"}, "A", add("Alpha", "a-pass"), passwd,
                 all_of(has("Alpha", "a-pass"), has("Mail", "base")), final_password=NEW_PASSWORD,
                 vault_password=NEW_PASSWORD),
        Scenario("passwd on B, add on A", {"Mail": "base"}, "B", passwd, add("Alpha", "a-pass"),
                 all_of(has("Alpha", "a-pass"), has("Mail", "base")), final_password=NEW_PASSWORD,
                 copy_password=NEW_PASSWORD),
    ]


def run_scenario(number, scenario, karvola, a, b):
    devices = {"A": a, "B": b}
    first_device = devices[scenario.first_on]
    second_device = b if first_device is a else a
    name = "scenario-%d.kvf" % number
    vault_on = lambda device: os.path.join(device.folder, name)  # noqa: E731
    print("== %s" % scenario.name, flush=True)

    karvola.create(vault_on(a))
    for description, password in scenario.base.items():
        karvola.add(vault_on(a), PASSWORD, description, password)
    settle(a, b)

    # Apart: A stops talking to B (and so B to A).
    a.api("POST", "/rest/system/pause?device=" + b.device_id)
    wait_until("the devices to part", lambda: not connected(a, b) and not connected(b, a))
    scenario.first(karvola, vault_on(first_device))
    time.sleep(2)
    scenario.second(karvola, vault_on(second_device))
    # Each side has seen its own change before they meet again.
    wait_until("the local scans", lambda: all(
        d.api("GET", "/rest/db/status?folder=" + FOLDER_ID)["state"] == "idle" for d in (a, b)))
    time.sleep(1.5)
    a.api("POST", "/rest/system/resume?device=" + b.device_id)
    settle(a, b)

    copies = conflict_copies(b, name)
    if not copies:
        fail("Syncthing left no conflict copy of %s: %s" % (name, sorted(folder_files(b))))
    for copy_name in copies:
        copy_path = os.path.join(b.folder, copy_name)
        karvola.merge(vault_on(b), copy_path, scenario.vault_password, scenario.copy_password)
        if os.path.exists(copy_path):
            os.remove(copy_path)  # merged: the user removes the copy
    settle(a, b)

    for device in (a, b):
        left = conflict_copies(device, name)
        if left:
            fail("conflict copies left on %s: %s" % (device.name, left))
    if folder_files(a)[name] != folder_files(b)[name]:
        fail("the devices hold different vaults")
    for device in (a, b):
        scenario.expect(karvola.entries(vault_on(device), scenario.final_password))
    print("   every change from both sides is in the vault on both devices", flush=True)


def run_window_scenario(number, karvola, window, a, b):
    """Edit on A, then on B while Karvola's window has the vault open on B: the window finds the
    conflict copy Syncthing leaves, merges it by itself and tells the user what came in."""
    name = "scenario-%d.kvf" % number
    vault_a, vault_b = os.path.join(a.folder, name), os.path.join(b.folder, name)
    print("== edit on A, edit on B, with the window open on B", flush=True)
    karvola.create(vault_a)
    karvola.add(vault_a, PASSWORD, "Mail", "base")
    settle(a, b)

    shown = subprocess.Popen([window, vault_b], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=karvola.env,
                             preexec_fn=die_with_parent)
    lines = []
    try:
        shown.stdin.write((PASSWORD + "\n").encode())
        shown.stdin.flush()
        if shown.stdout.readline().decode().strip() != "opened":
            fail("the window did not open the vault")
        a.api("POST", "/rest/system/pause?device=" + b.device_id)
        wait_until("the devices to part", lambda: not connected(a, b) and not connected(b, a))
        karvola.edit(vault_a, PASSWORD, "Mail", "from-a")
        time.sleep(2)
        karvola.edit(vault_b, PASSWORD, "Mail", "from-b")
        wait_until("the local scans", lambda: all(
            d.api("GET", "/rest/db/status?folder=" + FOLDER_ID)["state"] == "idle" for d in (a, b)))
        time.sleep(1.5)
        a.api("POST", "/rest/system/resume?device=" + b.device_id)
        # The window merges the copy as soon as it appears; then both devices settle on it.
        wait_until("the window's merge", lambda: not conflict_copies(b, name) and not conflict_copies(a, name)
                   and os.path.exists(vault_b) and folder_files(a).get(name) == folder_files(b).get(name))
        settle(a, b)
    finally:
        shown.stdin.close()  # the window quits at the end of its input
        shown.stdin = None
        try:
            out, _ = shown.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            shown.kill()
            out, _ = shown.communicate()
        lines = out.decode(errors="replace").splitlines()
    told = [line for line in lines if line.startswith("message: ")]
    if not any("merged a copy" in line and "Mail" in line for line in told):
        fail("the window told nothing of the merge: %s" % told)
    if any("from-a" in line or "from-b" in line for line in told):
        fail("a message showed a password: %s" % told)
    for device in (a, b):
        all_of(has("Mail", "from-b"), kept_as_copy("Mail", "from-a"))(
            karvola.entries(os.path.join(device.folder, name), PASSWORD))
    print("   the window merged the copy and said so: %s" % told[-1][len("message: "):][:120], flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--edit", required=True)
    parser.add_argument("--window", help="the window helper; without it the window's scenario is left out")
    parser.add_argument("--only", help="run only the scenarios whose name holds this text")
    args = parser.parse_args()
    # The merge of a conflict copy is karvola-cli's: without the command there is nothing to test
    # (reported as skipped, exit 77, never as passed).
    usage = subprocess.run([args.cli, "--help"], capture_output=True).stdout.decode(errors="replace")
    if "merge VAULT OTHER" not in usage:
        print("SKIPPED: this karvola-cli has no merge command")
        return 77
    rerun = rerun_in_private_network()
    if rerun is not None:
        return rerun

    root = tempfile.mkdtemp(prefix="karvola-sync-")
    env = dict(os.environ, HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "home", ".config"),
               XDG_DATA_HOME=os.path.join(root, "home", ".local", "share"),
               XDG_RUNTIME_DIR=os.path.join(root, "run"), KARVOLA_REGISTRY=os.path.join(root, "registry"))
    for proxy in ("http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"):
        env.pop(proxy, None)
    os.makedirs(env["HOME"])
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    a, b = Device("A", root), Device("B", root)
    failed = False
    try:
        for device in (a, b):
            device.generate(env)
        for device, peer in ((a, b), (b, a)):
            device.configure(peer)
            device.check_config(peer)
        for device in (a, b):
            device.start(env, root)
        wait_until("the REST APIs", lambda: a.api("GET", "/rest/system/ping") and b.api("GET", "/rest/system/ping"))
        wait_until("the devices to connect", lambda: connected(a, b) and connected(b, a))
        karvola = Karvola(args.cli, args.edit, env)
        for number, scenario in enumerate(scenarios(), 1):
            if args.only and args.only not in scenario.name:
                continue
            run_scenario(number, scenario, karvola, a, b)
        if args.window and (not args.only or args.only in "window"):
            run_window_scenario(len(scenarios()) + 1, karvola, args.window, a, b)
    except AssertionError as error:
        failed = True
        print("FAILED: %s" % error, flush=True)
    finally:
        for device in (a, b):
            device.stop()
        if failed:
            for device in (a, b):
                log = os.path.join(root, "syncthing-%s.log" % device.name)
                if os.path.exists(log):
                    with open(log, errors="replace") as f:
                        print("--- last lines of Syncthing %s:\n%s" % (device.name, "".join(f.readlines()[-15:])))
        shutil.rmtree(root, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
