"""Checks the publisher's keys given to the build: each the base64 of an uncompressed point on the
NIST P-256 curve (04 || X || Y). Prints nothing and exits 0 when every key is sound; otherwise
prints one line saying which key is wrong and why, and exits 1."""
import base64
import binascii
import sys

P = 2**256 - 2**224 + 2**192 + 2**96 - 1
B = 0x5AC635D8AA3A93E7B3EBBD55769886BC651D06B0CC53B0F63BCE3C3E27D2604B


def problem(text):
    try:
        raw = base64.b64decode(text, validate=True)
    except (binascii.Error, ValueError):
        return "it is not base64"
    if base64.b64encode(raw).decode() != text:
        return "it is not base64 as written out (padding, or bits left over)"
    if len(raw) != 65 or raw[0] != 4:
        return "it is %d bytes, not the 65 of an uncompressed point (04 || X || Y)" % len(raw)
    x = int.from_bytes(raw[1:33], "big")
    y = int.from_bytes(raw[33:], "big")
    if x >= P or y >= P or (y * y - (x * x * x - 3 * x + B)) % P != 0:
        return "it is no point on the P-256 curve"
    return None


for number, key in enumerate(sys.argv[1:], start=1):
    why = problem(key)
    if why:
        print("key %d (%s...): %s" % (number, key[:12], why))
        sys.exit(1)
