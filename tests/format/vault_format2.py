#!/usr/bin/env python3
"""Reads and writes format-2 vaults from docs/vault-format.md alone, with PyNaCl, and checks
that karvola-cli and these agree: a vault karvola-cli creates reads here, and vaults written
here open in karvola-cli (or are refused when a byte was changed)."""

import os
import re
import struct
import subprocess
import sys
import tempfile
import unicodedata

from nacl import bindings, pwhash
from nacl.exceptions import CryptoError

MAGIC = b"KARVOLA\x02"


def read_vault(data: bytes, password: bytes) -> bytes:
    if data[:8] != MAGIC:
        raise ValueError("no format-2 magic")
    iterations, memory_kib = struct.unpack_from("<II", data, 8)
    salt, nonce = data[16:32], data[32:56]
    key = pwhash.argon2id.kdf(32, password, salt, opslimit=iterations, memlimit=memory_kib * 1024)
    return bindings.crypto_aead_xchacha20poly1305_ietf_decrypt(data[56:], data[:56], nonce, key)


def read_vault_typed(data: bytes, password: str) -> bytes:
    """The doc's rule: the NFC UTF-8 bytes first, then the Windows-1252 bytes where they differ."""
    utf8 = unicodedata.normalize("NFC", password).encode("utf-8")
    try:
        return read_vault(data, utf8)
    except CryptoError:
        try:
            cp1252 = password.encode("cp1252")
        except UnicodeEncodeError:
            raise
        if cp1252 == utf8:
            raise
        return read_vault(data, cp1252)


def version_of(text: bytes) -> bytes:
    value = text.split(b"<Version>", 1)[1]
    return value.split(b"<", 1)[0].strip()


def records_of(text: bytes):
    """Every record's fields (a dict of tag to value) in a text of revision 1.2."""
    records = []
    for chunk in text.split(b"<Entry>")[1:]:
        body = chunk.split(b"</Entry>", 1)[0]
        fields = {}
        for match in re.finditer(rb"<([A-Za-z0-9]+)>(.*?)</\1>", body, re.S):
            fields[match.group(1).decode("ascii")] = match.group(2).decode("utf-8")
        records.append(fields)
    return records


LOGON_TAGS = ["Header", "Description", "UserID", "Password", "URL", "Notes", "PasswordOld"]
CARD_TAGS = ["CardType", "CardNumber", "NameOnCard", "Expiredate", "CCVNumber", "BankName", "BillingName",
             "BillingCompany", "BillingAddress1", "BillingAddress2", "BillingCity", "BillingState",
             "BillingPostcode", "BillingCountry", "BillingEmail", "BillingPhone"]

# Text in every script the vault must hold, each also tried as the vault password.
SAMPLES = {
    "cyrillic": "\u041f\u043e\u0447\u0442\u0430 \u041f\u0430\u0440\u043e\u043b\u044c",
    "greek": "\u039a\u03c9\u03b4\u03b9\u03ba\u03cc\u03c2 \u03c3\u03bf\u03c6\u03af\u03b1",
    "cjk": "\u5bc6\u7801 \u30d1\u30b9\u30ef\u30fc\u30c9 \ube44\ubc00\ubc88\ud638",
    "arabic": "\u0643\u0644\u0645\u0629 \u0627\u0644\u0633\u0631",
    "hebrew": "\u05e1\u05d9\u05e1\u05de\u05d4 \u05e9\u05dc\u05d9",
    "emoji-zwj": "\U0001F469\u200D\U0001F4BB \U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F511",
    "nfd-marks": "Cafe\u0301 Zu\u0308rich n\u0303",
    "four-byte-at-end": "key \U00020BB7",
}


def make_revision_text(sample: str) -> bytes:
    """A revision-1.2 text written from the doc alone: a category, a logon and a card whose every
    field holds the sample (in NFC), each record with an id and a change time."""
    value = unicodedata.normalize("NFC", sample)
    changed = "2026-12-17T23:43:05.123Z"

    def record(record_id, fields):
        body = "".join("<%s>%s</%s>" % (tag, text, tag) for tag, text in fields)
        return "<Entry><Id>%s</Id><Changed>%s</Changed>%s</Entry>" % (record_id, changed, body)

    logon = [("Header", value), ("Description", value + " logon"), ("CreditCard", "FALSE")]
    logon += [(tag, value) for tag in LOGON_TAGS[2:]]
    card = [("Header", value), ("Description", value + " card"), ("CreditCard", "TRUE")]
    card += [(tag, value) for tag in CARD_TAGS]
    text = ("<Version>1.2</Version>" + record("0" * 31 + "1", [("Header", value)]) +
            record("0" * 31 + "2", logon) + record("0" * 31 + "3", card))
    return text.encode("utf-8")


def check_round_trip(cli, folder):
    for name, sample in SAMPLES.items():
        value = unicodedata.normalize("NFC", sample)
        path = os.path.join(folder, name + ".kvf")
        # The password typed as it comes (NFD for the combining marks); its key from the NFC bytes.
        open(path, "wb").write(write_vault(make_revision_text(sample), value.encode("utf-8")))
        for description in (value + " logon", value + " card"):
            result = run_cli(cli, ["show", "--show-password", path, description], sample + "\n")
            check(result.returncode == 0, "%s: show %r" % (name, result.stderr))
            shown = result.stdout.decode("utf-8")
            check(shown.count(value) >= 7, "%s: fields shown %r" % (name, shown))
        result = run_cli(cli, ["export", path, "--format", "csv"], sample + "\n")
        check(result.returncode == 0 and result.stdout.decode("utf-8").count(value) >= 20,
              "%s: export %r" % (name, result.stderr))
        # Written back by karvola-cli under a new password in the same script: every field as it was.
        fresh = sample + " 2"
        result = run_cli(cli, ["passwd", "--weak-password-ok", path], sample + "\n" + fresh + "\n" + fresh + "\n")
        check(result.returncode == 0, "%s: passwd %r" % (name, result.stderr))
        text = read_vault(open(path, "rb").read(), unicodedata.normalize("NFC", fresh).encode("utf-8"))
        check(version_of(text) == b"1.2", "%s: revision" % name)
        records = [r for r in records_of(text) if "Header" in r]
        check(len(records) == 3, "%s: records %r" % (name, records))
        for fields in records:
            check(len(fields["Id"]) == 32, "%s: id" % name)
            for tag, text_value in fields.items():
                if tag in LOGON_TAGS + CARD_TAGS and tag != "Description":
                    check(text_value == value, "%s: %s came back as %r" % (name, tag, text_value))


def write_vault(text: bytes, password: bytes, iterations: int = 1, memory_kib: int = 8192) -> bytes:
    salt = os.urandom(16)
    nonce = os.urandom(24)
    header = MAGIC + struct.pack("<II", iterations, memory_kib) + salt + nonce
    key = pwhash.argon2id.kdf(32, password, salt, opslimit=iterations, memlimit=memory_kib * 1024)
    return header + bindings.crypto_aead_xchacha20poly1305_ietf_encrypt(text, header, nonce, key)


def run_cli(cli, args, stdin: str):
    return subprocess.run([cli] + args, input=stdin.encode("utf-8"), capture_output=True, timeout=120)


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def main():
    cli = sys.argv[1]
    password = "p\u00e4ssword"
    password_bytes = password.encode("cp1252")  # what vaults written before revision 1.2 were keyed with
    with tempfile.TemporaryDirectory() as folder:
        # A vault karvola-cli creates, read here.
        made = os.path.join(folder, "made.kvf")
        result = run_cli(cli, ["create", "--weak-password-ok", made], password + "\n")
        check(result.returncode == 0, "create failed: %r" % result.stderr)
        data = open(made, "rb").read()
        check(struct.unpack_from("<II", data, 8) == (3, 65536), "default figures")
        made_text = read_vault(data, password.encode("utf-8"))  # a new vault: the UTF-8 bytes
        check(len(data) == 56 + len(made_text) + 16, "length is header + text + tag")
        check(version_of(made_text) == b"1.2", "revision of a new vault %r" % made_text)
        made_records = records_of(made_text)
        check([r["Header"] for r in made_records] == ["Email accounts", "Web sites", "Credit Cards"],
              "categories of a new vault %r" % made_text)
        check(all(len(r["Id"]) == 32 and len(r["Changed"]) == 24 for r in made_records), "ids and times")
        try:
            read_vault(data, b"wrong")
            check(False, "a wrong password must not decrypt")
        except CryptoError:
            pass

        # A vault written here, opened by karvola-cli.
        text = ("<Version>1.1</Version><Entry><Header>Web sites</Header><Description>Caf\u00e9</Description>"
                "<CreditCard>FALSE</CreditCard><UserID>anna</UserID><Password>s3cr\u00e9t</Password>"
                "<URL>https://example.org</URL></Entry>").encode("cp1252")
        ours = os.path.join(folder, "ours.kvf")
        written = write_vault(text, password_bytes)
        open(ours, "wb").write(written)
        result = run_cli(cli, ["ls", ours], password + "\n")
        check(result.returncode == 0, "ls of our vault: %r" % result.stderr)
        check(result.stdout.decode("utf-8") == "Web sites\n  Caf\u00e9\n", "ls output %r" % result.stdout)
        result = run_cli(cli, ["show", "--show-password", ours, "Caf\u00e9"], password + "\n")
        check(result.returncode == 0 and "s3cr\u00e9t" in result.stdout.decode("utf-8"), "show: %r" % result.stdout)

        # Re-keyed by karvola-cli: still format 2, a new salt, and readable here.
        result = run_cli(cli, ["passwd", "--weak-password-ok", ours], password + "\nnew one\nnew one\n")
        check(result.returncode == 0, "passwd: %r" % result.stderr)
        rekeyed = open(ours, "rb").read()
        check(rekeyed[:8] == MAGIC and rekeyed[16:32] != written[16:32], "format kept, salt new")
        rekeyed_text = read_vault(rekeyed, b"new one")
        check(version_of(rekeyed_text) == b"1.2", "re-keyed text converted")
        fields = [r for r in records_of(rekeyed_text) if r.get("Description")][0]
        check(fields["Description"] == "Caf\u00e9" and fields["Password"] == "s3cr\u00e9t", "re-keyed %r" % fields)
        check(any("PasswordChanged" in r for r in records_of(rekeyed_text)), "password change time")
        # The earlier revision opens with the reader's fallback to the Windows-1252 bytes.
        check(read_vault_typed(written, password) == text, "fallback to Windows-1252 bytes")
        check_round_trip(cli, folder)

        # A changed byte anywhere, or absurd figures, open nothing and leave the file as it was.
        for position in (0, 8, 12, 16, 40, 56, len(written) - 1):
            changed = bytearray(written)
            changed[position] ^= 0x01
            open(ours, "wb").write(bytes(changed))
            result = run_cli(cli, ["ls", ours], password + "\n")
            check(result.returncode == 3 and result.stdout == b"", "changed byte %d opened" % position)
            check(open(ours, "rb").read() == bytes(changed), "changed byte %d: file written" % position)
        zero = MAGIC + struct.pack("<II", 0, 8192) + written[16:]
        open(ours, "wb").write(zero)
        result = run_cli(cli, ["ls", ours], password + "\n")
        check(result.returncode == 3 and b"header" in result.stderr, "zero iterations: %r" % result.stderr)
        changed = bytearray(written)
        changed[-1] ^= 0x01
        open(ours, "wb").write(bytes(changed))
        result = run_cli(cli, ["ls", ours], password + "\n")
        check(b"wrong password, or the vault file was changed" in result.stderr, "tag message %r" % result.stderr)
    print("format-2 vaults agree with the documented layout")


if __name__ == "__main__":
    main()
