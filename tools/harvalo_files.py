"""Writes Harvalo's data files for benchmarks, demos and tools: settings, reservations, and a URL
store built by the same insertion as the programs' (records appended in the order given, each
linked into the search tree). See docs/formats.md for the formats."""
import os

RECORD = 192


def _line(text):
    return text.encode("cp932", errors="replace") + b"\r\n"


def write_settings(folder, download_folder, floor_kb=26, media_option=None, todays_kinds=False):
    """todays_kinds: line 7 chooses today's kinds of video and image (.mp4, .webp ...)."""
    lines = [download_folder, "01-23-2004", str(floor_kb), "http://harvalo.example.jp/",
             "http://harvalo.example.jp/support/", "support@harvalo.example.jp",
             "kinds=today" if todays_kinds else "",
             "harvalomediaselection" + ("" if media_option is None else str(media_option))]
    with open(os.path.join(folder, "mirusu.ini"), "wb") as f:
        f.write(b"".join(_line(l) for l in lines))


def write_reservations(folder, lines):
    with open(os.path.join(folder, "yoyaku.txt"), "wb") as f:
        f.write(b"".join(_line(l) for l in lines[:3]))


def _field(data, width):
    return data[:width].ljust(width, b" ")


def write_store(folder, entries):
    """entries: (mark, address) pairs in record order; repeated addresses are left out.
    Addresses compare by their characters' code values, as in the programs."""
    keys = []          # record number - 1 -> address bytes
    texts = []         # the same, decoded
    upper = []
    lower = []
    marks = []
    index = {}
    for mark, address in entries:
        key = address.strip(" ").encode("cp932", errors="replace")[:179].rstrip(b" ")
        if key in index:
            continue
        text = key.decode("cp932", errors="replace")
        number = len(keys) + 1
        if keys:
            i = 0
            while True:
                if texts[i] < text:
                    if upper[i] == 0:
                        upper[i] = number
                        break
                    i = upper[i] - 1
                else:
                    if lower[i] == 0:
                        lower[i] = number
                        break
                    i = lower[i] - 1
        index[key] = number
        keys.append(key)
        texts.append(text)
        upper.append(0)
        lower.append(0)
        marks.append(mark.encode("cp932")[:1] or b" ")
    with open(os.path.join(folder, "keyurl.dat"), "wb") as f:
        for n in range(len(keys)):
            f.write(marks[n] + _field(str(upper[n]).encode(), 6) + _field(str(lower[n]).encode(), 6)
                    + _field(keys[n], 179))
