#!/usr/bin/env python3
"""The same file format with Python's cryptography package, for bench/compare.

    fernet_python.py encrypt|decrypt INPUT OUTPUT    (password: first line of standard input)

An encrypted file is a 16-byte random salt, then a Fernet token whose key is
PBKDF2-HMAC-SHA256 (100000 iterations, 32 bytes) of the password and the salt.
"""
import base64
import os
import sys

from cryptography.fernet import Fernet
from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC

SALT_LENGTH = 16
ITERATIONS = 100000


def fernet_for(password: bytes, salt: bytes) -> Fernet:
    kdf = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=ITERATIONS)
    return Fernet(base64.urlsafe_b64encode(kdf.derive(password)))


def main() -> int:
    command, source, target = sys.argv[1:4]
    password = sys.stdin.buffer.readline().rstrip(b"\r\n")
    with open(source, "rb") as f:
        data = f.read()
    if command == "encrypt":
        salt = os.urandom(SALT_LENGTH)
        out = salt + fernet_for(password, salt).encrypt(data)
    else:
        salt, token = data[:SALT_LENGTH], data[SALT_LENGTH:]
        out = fernet_for(password, salt).decrypt(token)
    with open(target, "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
