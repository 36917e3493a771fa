#!/usr/bin/env python3
"""The real settings program under a desktop's locale, on a virtual X display (Xvfb), driven with
the keyboard and the mouse (xdotool):
- German (LANG=de_DE.UTF-8, where the decimal point is ","): the size box is given "150.5" and the
  save button is clicked; the saved size must be "150", as under any other locale.
- Japanese (LANG=ja_JP.UTF-8): the third option button is clicked, the Tab key moves on to the box of
  today's kinds and the space bar ticks it, then the save button is clicked; the settings must
  hold "kinds=today" in line 7 and the option 2 in line 8.

usage: settings_program_locale_test.py PROGRAM_FILE TOOLS_FOLDER
"""
import os
import subprocess
import sys
import tempfile
import time

program_file, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from virtual_desktop import (end_all, program_environment, program_folder, require_tools, run,  # noqa: E402
                             start_display, wait_for)

# Where the window's controls lie, in pixels at 96 dots per inch (15 twips to a pixel).
SIZE_BOX = (4920 // 15 + 16, 360 // 15 + 9)
SAVE_BUTTON = (3360 // 15 + 68, 2160 // 15 + 16)
OPTION3 = (6360 // 15 + 8, 3120 // 15 + 16)


def size_under_german_locale(key, click):
    click(SIZE_BOX)
    key("ctrl+a")
    key("type", "150.5")
    click(SAVE_BUTTON)

    def check(lines):
        print("saved size under de_DE.UTF-8: %r" % lines[2].decode("ascii", "replace"))
        if lines[2] != b"150":
            sys.exit("FAIL: the size box's \"150.5\" was saved as %r, not \"150\"" % lines[2])
    return check


def todays_kinds_under_japanese_locale(key, click):
    click(OPTION3)
    key("Tab")
    key("space")
    click(SAVE_BUTTON)

    def check(lines):
        print("saved lines 7 and 8 under ja_JP.UTF-8: %r, %r" % (lines[6], lines[7]))
        if lines[6] != b"kinds=today" or not lines[7].endswith(b"2") or len(lines) != 9:
            sys.exit("FAIL: the box of today's kinds, reached with Tab from the option buttons and ticked with "
                     "the space bar, was not saved: %r" % lines)
    return check


def run_under(lang, steps):
    work = tempfile.mkdtemp(prefix="harvalo-locale-")
    xvfb = None
    program = None
    try:
        folder = program_folder(work, program_file, [])

        xvfb, display = start_display()
        env = program_environment(lang, display, HARVALO_MESSAGE_LOG=os.path.join(work, "messages.txt"))
        program = subprocess.Popen([os.path.join(folder, os.path.basename(program_file))], cwd=folder, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        x = dict(env)
        window = run("xdotool", "search", "--sync", "--onlyvisible", "--name", "環境設定", env=x, timeout=60).split()[0]
        time.sleep(0.5)  # the window drawn and answering

        def click(at):
            run("xdotool", "mousemove", "--window", window, str(at[0]), str(at[1]), "click", "1", env=x)

        def key(what, text=None):
            if what == "type":
                run("xdotool", "type", "--delay", "30", text, env=x)
            else:
                run("xdotool", "key", what, env=x)
            time.sleep(0.2)

        check = steps(key, click)
        if not wait_for(lambda: program.poll() is not None, 30):
            sys.exit("FAIL: the settings program did not close after the save (%s)" % lang)
        with open(os.path.join(folder, "mirusu.ini"), "rb") as f:
            check(f.read().split(b"\r\n"))
        if os.path.exists(env["HARVALO_MESSAGE_LOG"]):
            sys.exit("FAIL: a message box was shown (%s)" % lang)
    finally:
        end_all([program, xvfb], work)


def main():
    require_tools("de_DE.utf8", "ja_JP.utf8")
    run_under("de_DE.UTF-8", size_under_german_locale)
    run_under("ja_JP.UTF-8", todays_kinds_under_japanese_locale)
    print("ok")


if __name__ == "__main__":
    main()
