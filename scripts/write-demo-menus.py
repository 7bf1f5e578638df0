#!/usr/bin/env python3
"""Writes the example mirror's demo files word by word: Demo/Demo.KPF (the
performance with its display) and Demo/Demo.KMP (its two menu pages);
Dsp/Dsp.KPF and Dsp/Dsp.KMP (a performance of two devices on DSP slots, with
its error pages) and the devices' program files DEVICES/Voice/Voice.KDL,
Voice.S20 (a whole pair) and DEVICES/Broken/Broken.KDL, Broken.S21 (a pair
whose KSA file ends inside its bindings). Independent of the plug-in's own
writers and readers.

usage: write-demo-menus.py [DIRECTORY]   (the drive's root, default: examples/mirror/IF)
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


def menu_page_file(name, pages):
    words = [0x00504D4B, 0x01000000] + string(name) + [0, 0, 0, 0, 0, 0]
    index = []
    for page_id, body in pages:
        index.append((len(words), page_id))
        words += body
    tail = [len(index)]
    for position, page_id in index:
        tail += [position, page_id]
    return words + tail + [len(tail)]


# --- DSP programs: a performance of two devices, each on a DSP slot of the
# profile's table (slot 1: type 32 with two DSPs; slot 2: type 33 with one),
# and their KDL/KSA pairs. -------------------------------------------------
KDL_MAGIC, KSA_MAGIC = 0x004C444B, 0x0041534B
START_WORD_UUID = [0xA139A11D, 0x4181C316, 0xBA04CCAB, 0x7528B989]
DEVICE_TYPE = 30
DEVICES_CATEGORY = 1  # the device's files lie under DEVICES/NAME/
UNKNOWN_UUID = [0x0BAD0000, 1, 2, 3]  # a binding that names no parameter


def device_uuid(device, n):
    return [0xD5B00000 | device << 8 | n, 0x4C0A11D7, 0x0A00A096, 0x74E74224]


def plain_parameter(name, key, context, value, low, high):
    # type 28; chunk end; key; value; reserved; flags, range, intensity, two
    # controller words, no links; names; no display
    return ([28, 0] + key + [context] + integer(value) + [0, 0]
            + [0, low, high, float_bits(100.0), 0, 0, 0] + string(name) + string(name[:5]) + [0])


def device(name, number, context):
    info = [0] + string(name) + device_uuid(number, 0) + [context, PERSISTENT | DEVICES_CATEGORY]
    parameters = [
        plain_parameter("Level", device_uuid(number, 1), context, 100, 0, 127),
        plain_parameter("Start", START_WORD_UUID, context, 0, 0, 0x7FFFFFFF),
    ]
    words = info + [DEVICE_TYPE, 0] + info + [len(parameters)]
    for p in parameters:
        words += p
    return words + [0, 0]  # no preset lists; no slot yet


def compact(kind, dsp, value):
    # a link pair in one word: bit 31, the value in bits 20 to 30
    return [0x80000000 | value << 20 | dsp << 8 | kind]


def pair(kind, dsp, value):
    return [dsp << 8 | kind, value]


def scramble(words, key, first):
    # word i of the file (counted from 0) is XORed with (key[c & 7] + c) *
    # key[3c & 7], c = i + 1, all modulo 2^32
    out = []
    for i, w in enumerate(words, first):
        c = (i + 1) & 0xFFFFFFFF
        out.append(w ^ (((key[c & 7] + c) * key[(3 * c) & 7]) & 0xFFFFFFFF))
    return out


def program(check, start, dsps, bound_uuid):
    """A KDL/KSA pair for a slot of `dsps` DSPs: one import of symbol 0 of
    list 0, a section, an R pair, two data items, the DSP blocks and two
    binding records (the bound parameter with two links, the unknown UUID
    with one)."""
    other = dsps - 1  # the DSP index the DSP-specific pairs name
    key = [0x13579BDF, 0x2468ACE0, 0x0F1E2D3C, 5, 0x80000003, 0x11, 0xFEDCBA98, 0x01020304]
    first = 4 + len(key)  # the scrambled part starts at N
    symbols, bindings = first + 3, first + 8
    body = [1, symbols, bindings, 1, symbols + 2, 0x5100, 0x5101, 0x5102, 2] + bound_uuid + UNKNOWN_UUID
    kdl = [KDL_MAGIC, 2, check, 1] + key + scramble(body, key, first)
    ksa = [KSA_MAGIC, 1, check, start]
    ksa += [1] + pair(0, 0, 0) + [0x80010000] + compact(0, 0, 7)  # import: list 0, symbol 0, one fix-up
    ksa += [1, 0xAA, 2] + pair(18, other, 0x40) + compact(22, 15, 5)  # a section of two pairs
    ksa += [1] + compact(0, 0, 1) + pair(3, 0, 0)  # one R record
    ksa += [2, 0xFFFE0080, 0, 0x00020000, 1, 2, 1] + compact(0, 0, 9)  # a 16-bit item; two words
    ksa += [dsps]
    for b in range(dsps):
        ksa += [0xB0 + b, 0xB1, 0xB2, 2, 0xC0 + b, 0xC1]
    ksa += [2, 2] + compact(0, 0, 0x10) + pair(18, other, 0x20)  # the bound parameter's links
    ksa += [1] + compact(0, 0, 0x30)  # the unknown UUID's link
    return kdl, ksa


VOICE_KDL, VOICE_KSA = program(0x5EED0001, 0x00012345, 2, device_uuid(1, 1))
BROKEN_KDL, BROKEN_KSA = program(0x5EED0002, 0x00054321, 1, device_uuid(2, 1))
BROKEN_KSA = BROKEN_KSA[:-1]  # ends inside the second binding record: its link is missing

DSP_PAGES = (
    (0, page([line(text_item(0, 12, "DSP devices")), line(text_item(0, 20, mode=1))])),
    (101, page([line(text_item(0, 19, "No DSP program")), line(text_item(0, 20))])),
    (102, page([line(text_item(0, 18, "DSP load failed")), line(text_item(0, 20))])),
)
DSP_PERFORMANCE = (
    [0x0046504B, 0x01010000, 6, 0, 0] + string("Dsp") + [0, 0, 0, 0, 0, 0]
    + [0] + [0, 0, 2] + device("Voice", 1, 1) + device("Broken", 2, 2) + DISPLAY
)


def write(path, words):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(struct.pack("<%dI" % len(words), *words))


FILES = {
    "Demo/Demo.KPF": PERFORMANCE,
    "Demo/Demo.KMP": menu_page_file("Demo", ((0, START_PAGE), (1, SETTINGS_PAGE))),
    "Dsp/Dsp.KPF": DSP_PERFORMANCE,
    "Dsp/Dsp.KMP": menu_page_file("Dsp", DSP_PAGES),
    "DEVICES/Voice/Voice.KDL": VOICE_KDL,
    "DEVICES/Voice/Voice.S20": VOICE_KSA,
    "DEVICES/Broken/Broken.KDL": BROKEN_KDL,
    "DEVICES/Broken/Broken.S21": BROKEN_KSA,
}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join("examples", "mirror", "IF")
    for name, words in FILES.items():
        write(os.path.join(root, name), words)


if __name__ == "__main__":
    main()
