#!/usr/bin/env python3
"""Writes the example mirror's demo performance and its menu pages word by
word: Demo/Demo.KPF (the performance with its display) and Demo/Demo.KMP
(its two menu pages). Independent of the plug-in's own writers.

usage: write-demo-menus.py [DIRECTORY]   (default: examples/mirror/IF/Demo)
"""
import os
import struct
import sys

# Control codes the demo's menus answer (the README lists them).
DOWN, UP, RIGHT, LEFT, ENTER, SCROLL, BACK, HOME = 10, 11, 12, 13, 14, 15, 30, 31

ACTIVE = 1 << 30
SELECTABLE, VISIBLE, SUBMENU = 1 << 28, 1 << 29, 1 << 30
LEFT_ALIGNED, RIGHT_ALIGNED = 1, 2


def string(text):
    data = text.encode("ascii") + b"\0"
    words = [0x01000000 | len(data)]
    data += b"\0" * (-len(data) % 4)
    return words + list(struct.unpack("<%dI" % (len(data) // 4), data))


def integer(value):
    return [0x80000000 | value]  # a non-negative integer in one word


def command(code, *args):
    words = [code | len(args) << 16]
    for a in args:
        words += integer(a)
    return words


def handler(control, *commands):
    words = [ACTIVE | control, len(commands)]
    for c in commands:
        words += c
    return words


def target(*handlers):
    words = [0, len(handlers)]  # the chunk list's end, the handlers
    for h in handlers:
        words += h
    return words


def text_item(start, end, text="", mode=0, flags=VISIBLE, align=LEFT_ALIGNED):
    layout = start | end << 8 | align << 24 | flags
    return [17] + target() + [layout, mode] + string(text)


def line(*items, handlers=()):
    words = target(*handlers) + [len(items)]
    for item in items:
        words += item
    return words


def page(lines, *handlers):
    words = target(*handlers) + [len(lines)]
    for l in lines:
        words += l
    return words


REDRAW = command(1)
MOVES = (
    handler(DOWN, command(13), REDRAW),
    handler(UP, command(12), REDRAW),
    handler(RIGHT, command(10), REDRAW),
    handler(LEFT, command(11), REDRAW),
)

# Page 0: the performance's name, the drives' space, a way into page 1.
START_PAGE = page(
    [
        line(text_item(0, 10, "Kivo demo"), text_item(11, 27, mode=1)),
        line(text_item(0, 11, "IF free kB"), text_item(12, 22, mode=3, flags=VISIBLE | SELECTABLE,
                                                        align=RIGHT_ALIGNED)),
        line(text_item(0, 12, "Settings", flags=VISIBLE | SELECTABLE | SUBMENU)),
        line(text_item(0, 11, "CF total kB"), text_item(12, 22, mode=4, flags=VISIBLE | SELECTABLE,
                                                         align=RIGHT_ALIGNED)),
    ],
    *MOVES,
    handler(ENTER, command(2, 1)),
)

# Page 1: a line wider than the display, scrolled by focus and by hand.
SETTINGS_PAGE = page(
    [
        line(text_item(0, 8, "Settings"), text_item(30, 40, "page 1", align=RIGHT_ALIGNED)),
        line(text_item(0, 5, "Wide:"), text_item(6, 10, "left", flags=VISIBLE | SELECTABLE),
             text_item(33, 46, "far right end", flags=VISIBLE | SELECTABLE),
             handlers=[handler(SCROLL, command(16, 3), REDRAW)]),
    ],
    *MOVES,
)

# The performance's display: redraw when it changes, back and home.
DISPLAY = [7] + target(
    handler(1, REDRAW),
    handler(BACK, command(3)),
    handler(HOME, command(2, 0)),
) + [0]

# --- The demo module: parameters whose displays show a number with unit
# and decimals, a string list and a note. --------------------------------
def float_bits(x):
    return struct.unpack("<I", struct.pack("<f", x))[0]


def synth_uuid(n):
    return [0x5A1E0000 | n, 0x4B7A11D7, 0x0A00A096, 0x74E74224]


SYNTH_CONTEXT = 1
PERSISTENT = 1 << 28  # stored inside the performance file


def parameter(name, short, n, value, flags, low, high, display):
    # type 28; chunk end; key; value; the reserved (empty) value; flags,
    # range, intensity, two controller words, no links; names; display
    return ([28, 0] + synth_uuid(n) + [SYNTH_CONTEXT] + integer(value) + [0, 0]
            + [flags, low, high, float_bits(100.0), 0, 0, 0] + string(name) + string(short) + display)


def display_value(format_word, low, high):
    return [16, 0, format_word, float_bits(1.0), low, high, float_bits(100.0)]


def display_string(low, high, texts, values):
    words = [15, 0, 0, float_bits(1.0), low, high, float_bits(100.0), len(texts)]
    for t in texts:
        words += string(t)
    words += [len(values)]
    for v in values:
        words += integer(v)
    return words


PERCENT, NOTE, ONE_DECIMAL = 10, 11, 1 << 16
SYNTH_INFO = [0] + string("Synth") + synth_uuid(0x100) + [SYNTH_CONTEXT, PERSISTENT | 1]
SYNTH_PARAMETERS = [
    parameter("Cutoff", "Cutoff", 1, 550, PERCENT << 8, 0, 1000, display_value(PERCENT | ONE_DECIMAL, 0, 1000)),
    parameter("Wave", "Wave", 2, 10, 0, 0, 29, display_string(0, 29, ["Saw", "Square", "Noise"], [0, 10, 20])),
    parameter("Note", "Note", 3, 60, 0, 0, 127, display_value(NOTE, 0, 127)),
]
SYNTH = SYNTH_INFO + [20, 0] + SYNTH_INFO + [len(SYNTH_PARAMETERS)]
for p in SYNTH_PARAMETERS:
    SYNTH += p
SYNTH += [0]  # no preset lists

# The performance: named Demo, zero key, one parameter that takes the
# settings file's value; no preset lists; the demo module.
PERFORMANCE = (
    [0x0046504B, 0x01010000, 6, 0, 0] + string("Demo") + [0, 0, 0, 0, 0, 0]
    + [1, 28, 0, 0x64973D85, 0x440936F1, 0x2FB8B482, 0x230EDEE9, 0, 0x80000001, 0, 0, 0, 0, 0x7FFFFFFF,
       0x42C80000, 0, 0, 0] + string("Contrast") + string("Contr") + [0]
    + [0, 0, 1] + SYNTH + DISPLAY
)


def menu_page_file():
    words = [0x00504D4B, 0x01000000] + string("Demo") + [0, 0, 0, 0, 0, 0]
    index = []
    for page_id, body in ((0, START_PAGE), (1, SETTINGS_PAGE)):
        index.append((len(words), page_id))
        words += body
    tail = [len(index)]
    for position, page_id in index:
        tail += [position, page_id]
    return words + tail + [len(tail)]


def write(path, words):
    with open(path, "wb") as f:
        f.write(struct.pack("<%dI" % len(words), *words))


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.join("examples", "mirror", "IF", "Demo")
    os.makedirs(directory, exist_ok=True)
    write(os.path.join(directory, "Demo.KPF"), PERFORMANCE)
    write(os.path.join(directory, "Demo.KMP"), menu_page_file())


if __name__ == "__main__":
    main()
