#!/usr/bin/env python3
"""Writes a sysfs class folder (/sys/class on a real machine, or a copy of its power_supply,
backlight and leds folders) as one seed of the sysfs fuzz target, in its input form (see
sysfs_fuzz.cpp).
   fuzz/sysfs_seeds.py <class folder> <corpus folder>"""
import hashlib
import pathlib
import sys

CLASSES = {
    'power_supply': ['type', 'scope', 'status', 'model_name', 'online', 'present', 'capacity',
                     'energy_now', 'energy_full', 'charge_now', 'charge_full', 'device/uevent'],
    'backlight': ['brightness', 'max_brightness', 'type'],
    'leds': ['brightness', 'max_brightness', 'type'],
}


def text(data):
    data = data[:255]
    return bytes([len(data)]) + data


def main(root, folder):
    seed = b''
    for index, (name, attributes) in enumerate(CLASSES.items()):
        base = pathlib.Path(root) / name
        if not base.is_dir():
            continue
        for device in sorted(base.iterdir()):
            found = []
            for number, attribute in enumerate(attributes):
                try:
                    found.append(bytes([number]) + text((device / attribute).read_bytes()))
                except OSError:
                    pass
            seed += bytes([index]) + text(device.name.encode()) + bytes([len(found)]) + b''.join(found)
    out = pathlib.Path(folder)
    out.mkdir(parents=True, exist_ok=True)
    (out / hashlib.sha1(seed).hexdigest()).write_bytes(seed)


if __name__ == '__main__':
    main(*sys.argv[1:])
