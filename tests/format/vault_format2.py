#!/usr/bin/env python3
"""Reads and writes format-2 vaults from docs/vault-format.md alone, with PyNaCl, and checks
that karvola-cli and these agree: a vault karvola-cli creates reads here, and vaults written
here open in karvola-cli (or are refused when a byte was changed)."""

import os
import struct
import subprocess
import sys
import tempfile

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
    password = "p\u00e4ssword"  # typed as UTF-8, kept by Karvola as Windows-1252
    password_bytes = password.encode("cp1252")
    with tempfile.TemporaryDirectory() as folder:
        # A vault karvola-cli creates, read here.
        made = os.path.join(folder, "made.kvf")
        result = run_cli(cli, ["create", "--weak-password-ok", made], password + "\n")
        check(result.returncode == 0, "create failed: %r" % result.stderr)
        data = open(made, "rb").read()
        check(struct.unpack_from("<II", data, 8) == (3, 65536), "default figures")
        check(len(data) == 56 + len(read_vault(data, password_bytes)) + 16, "length is header + text + tag")
        check(read_vault(data, password_bytes) ==
              b"<Version>1.1<Entry><Header>Email accounts</Header></Entry><Entry><Header>Web sites</Header>"
              b"</Entry><Entry><Header>Credit Cards</Header></Entry></Version>", "text of a new vault")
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
        check(read_vault(rekeyed, b"new one") == text, "re-keyed text")

        # A changed byte anywhere, or absurd figures, open nothing and leave the file as it was.
        for position in (0, 8, 12, 16, 40, 56, len(written) - 1):
            changed = bytearray(written)
            changed[position] ^= 0x01
            open(ours, "wb").write(bytes(changed))
            result = run_cli(cli, ["ls", ours], password + "\n")
            check(result.returncode == 1 and result.stdout == b"", "changed byte %d opened" % position)
            check(open(ours, "rb").read() == bytes(changed), "changed byte %d: file written" % position)
        zero = MAGIC + struct.pack("<II", 0, 8192) + written[16:]
        open(ours, "wb").write(zero)
        result = run_cli(cli, ["ls", ours], password + "\n")
        check(result.returncode == 1 and b"header" in result.stderr, "zero iterations: %r" % result.stderr)
        changed = bytearray(written)
        changed[-1] ^= 0x01
        open(ours, "wb").write(bytes(changed))
        result = run_cli(cli, ["ls", ours], password + "\n")
        check(b"wrong password, or the vault file was changed" in result.stderr, "tag message %r" % result.stderr)
    print("format-2 vaults agree with the documented layout")


if __name__ == "__main__":
    main()
