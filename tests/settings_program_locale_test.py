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
import shutil
import subprocess
import sys
import tempfile
import time

program_file, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
import harvalo_files  # noqa: E402

# Where the window's controls lie, in pixels at 96 dots per inch (15 twips to a pixel).
SIZE_BOX = (4920 // 15 + 16, 360 // 15 + 9)
SAVE_BUTTON = (3360 // 15 + 68, 2160 // 15 + 16)
OPTION3 = (6360 // 15 + 8, 3120 // 15 + 16)


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout.strip()


def wait_for(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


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


def run_under(lang, locale_name, steps):
    if locale_name not in run("locale", "-a").split():
        sys.exit("the locale %s is missing: scripts/install-deps.sh generates it" % lang)
    work = tempfile.mkdtemp(prefix="harvalo-locale-")
    xvfb = None
    program = None
    try:
        folder = os.path.join(work, "program")
        downloads = os.path.join(work, "downloads")
        os.makedirs(folder)
        os.makedirs(downloads)
        shutil.copy2(program_file, folder)
        harvalo_files.write_settings(folder, downloads, 26)
        harvalo_files.write_reservations(folder, ["", "", ""])
        harvalo_files.write_store(folder, [])

        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp",
                                 "-dpi", "96"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            display = ":" + f.readline().strip()

        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and "proxy" not in k.lower()}
        env.update(LANG=lang, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR="1",
                   QT_AUTO_SCREEN_SCALE_FACTOR="0", QT_ENABLE_HIGHDPI_SCALING="0",
                   HARVALO_MESSAGE_LOG=os.path.join(work, "messages.txt"))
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
        for p in (program, xvfb):
            if p is not None and p.poll() is None:
                p.kill()
                p.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit("%s is missing: scripts/install-deps.sh installs it" % tool)
    run_under("de_DE.UTF-8", "de_DE.utf8", size_under_german_locale)
    run_under("ja_JP.UTF-8", "ja_JP.utf8", todays_kinds_under_japanese_locale)
    print("ok")


if __name__ == "__main__":
    main()
