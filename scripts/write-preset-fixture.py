#!/usr/bin/env python3
"""Writes the preset script test's fixture word by word: Synth.KPL, a 1.3
preset file of the demo performance's Synth module (its three parameters
Cutoff, Wave, Note), fixed at 4 banks of 4 slots:
  bank 0 "Basses": slot 0 "Deep" {300, 0, 36}, slot 1 "Growl" {700, 10, 40}
  bank 1 "Leads":  slot 0 "Bright" {900, 20, 72}
with a deleted chunk between the presets. Independent of the plug-in's own
writers and readers.

usage: write-preset-fixture.py [DIRECTORY]   (default: examples/tests/presets.files/mirror/IF/Presets,
       which the script test lays over its copy of the mirror)
"""
import os
import struct
import sys

MAGIC, VERSION_13 = 0x004C504B, 0x01030000
FIXED_BANKS, FIXED_SLOTS = 4, 4
SYNTH_UUID = [0x5A1E0100, 0x4B7A11D7, 0x0A00A096, 0x74E74224]
SYNTH_CONTEXT, SYNTH_TYPE = 1, (1 << 28) | 1
EMPTY_ROW = [0xFFFFFFFF] * 7
EMPTY_ENTRY = [0xFFFFFFFF, 0, 0, 0, 0, 0, 0xFFFFFFFF]
DELETED = 0x6B


def tag(text):
    return struct.unpack("<I", text.encode("ascii"))[0]


def string(text):
    data = text.encode("ascii") + b"\0"
    words = [0x01000000 | len(data)]
    data += b"\0" * (-len(data) % 4)
    return words + list(struct.unpack("<%dI" % (len(data) // 4), data))


def name5(text):
    data = text.encode("ascii")[:19].ljust(20, b"\0")
    return list(struct.unpack("<5I", data))


def integer(value):
    return [0x80000000 | value]  # a non-negative integer in one word


def full_preset(name, values):
    # name, category, the values, no external presets
    words = string(name) + [0, len(values)]
    for v in values:
        words += integer(v)
    return words + [0]


BANKS = [("Basses", [("Deep", [300, 0, 36]), ("Growl", [700, 10, 40])]),
         ("Leads", [("Bright", [900, 20, 72])])]


def kpl():
    list_name, module_name = string("Synth"), string("Synth")
    header = [MAGIC, 11 + len(list_name) + len(module_name), VERSION_13] + list_name + module_name
    header += SYNTH_UUID + [SYNTH_CONTEXT, SYNTH_TYPE] + [0, 0, FIXED_BANKS, FIXED_SLOTS]
    toc_at = len(header)
    toc_size = 7 * FIXED_BANKS + 1
    at = toc_at + 2 + toc_size
    bank_size = 7 * FIXED_SLOTS + 1
    bank_at = []
    for _ in BANKS:
        bank_at.append(at)
        at += 2 + bank_size
    # The preset chunks, a deleted chunk of three words after the first.
    presets, entries = [], {}
    for b, (_, slots) in enumerate(BANKS):
        for s, (name, values) in enumerate(slots):
            body = [b, s] + full_preset(name, values)
            entries[(b, s)] = [at] + name5(name) + [0]
            presets += [tag("kpre"), len(body)] + body
            at += 2 + len(body)
            if (b, s) == (0, 0):
                presets += [DELETED, 3, 0xDEAD0001, 0xDEAD0002, 0xDEAD0003]
                at += 5
    toc = [tag("ktoc"), toc_size, len(BANKS)]
    for b, (name, _) in enumerate(BANKS):
        toc += [bank_at[b]] + name5(name) + [0]
    toc += EMPTY_ROW * (FIXED_BANKS - len(BANKS))
    banks = []
    for b in range(len(BANKS)):
        banks += [tag("kbnk"), bank_size, b]
        for s in range(FIXED_SLOTS):
            banks += entries.get((b, s), EMPTY_ENTRY)
    return header + toc + banks + presets


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join("examples", "tests", "presets.files", "mirror", "IF", "Presets")
    os.makedirs(root, exist_ok=True)
    words = kpl()
    with open(os.path.join(root, "Synth.KPL"), "wb") as f:
        f.write(struct.pack("<%dI" % len(words), *words))


if __name__ == "__main__":
    main()
