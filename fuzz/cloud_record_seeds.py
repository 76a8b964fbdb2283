#!/usr/bin/env python3
"""Writes the records of a cloud database file that the application made as seeds of the
cloud_record fuzz target, in its input form (see cloud_record_fuzz.cpp).
   fuzz/cloud_record_seeds.py <cloud.sqlite> <corpus folder>"""
import hashlib
import json
import pathlib
import sqlite3
import struct
import sys


def text(value):
    data = value if isinstance(value, bytes) else value.encode()
    return bytes([len(data)]) + data


def scalar(kind, value):
    if kind in (1, 5):
        return text(value)
    if kind == 2:
        return struct.pack('<q', int(value))
    return struct.pack('<d', float(value))


def field(key, kind, value):
    out = text(key) + bytes([kind])
    if kind != 6:
        return out + scalar(kind, value)
    # A list is stored as JSON [kind, value] pairs; integers as text, bytes in base 64.
    pairs = json.loads(value)
    return out + bytes([len(pairs)]) + b''.join(bytes([k]) + scalar(k, v) for k, v in pairs)


def main(database, folder):
    connection = sqlite3.connect(f'file:{database}?mode=ro', uri=True)
    out = pathlib.Path(folder)
    out.mkdir(parents=True, exist_ok=True)
    for (name,) in connection.execute('SELECT name FROM records ORDER BY name'):
        rows = connection.execute('SELECT key, kind, value FROM fields WHERE record_name = ? ORDER BY key', (name,))
        seed = text(name) + b''.join(field(*row) for row in rows)
        (out / hashlib.sha1(seed).hexdigest()).write_bytes(seed)


if __name__ == '__main__':
    main(*sys.argv[1:])
