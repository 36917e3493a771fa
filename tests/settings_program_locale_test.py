#!/usr/bin/env python3
"""The real settings program under a German desktop's locale (LANG=de_DE.UTF-8, where the decimal
point is ","): on a virtual X display (Xvfb), the size box is given "150.5" with the keyboard and
the save button is clicked (xdotool); the saved size must be "150", as under any other locale.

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


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout.strip()


def wait_for(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def main():
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit("%s is missing: scripts/install-deps.sh installs it" % tool)
    if "de_DE.utf8" not in run("locale", "-a").split():
        sys.exit("the locale de_DE.UTF-8 is missing: scripts/install-deps.sh generates it")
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
        env.update(LANG="de_DE.UTF-8", DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR="1",
                   QT_AUTO_SCREEN_SCALE_FACTOR="0", QT_ENABLE_HIGHDPI_SCALING="0",
                   HARVALO_MESSAGE_LOG=os.path.join(work, "messages.txt"))
        program = subprocess.Popen([os.path.join(folder, os.path.basename(program_file))], cwd=folder, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        x = dict(env)
        window = run("xdotool", "search", "--sync", "--onlyvisible", "--name", "環境設定", env=x, timeout=60).split()[0]
        time.sleep(0.5)  # the window drawn and answering

        def click(at):
            run("xdotool", "mousemove", "--window", window, str(at[0]), str(at[1]), "click", "1", env=x)

        click(SIZE_BOX)
        run("xdotool", "key", "ctrl+a", env=x)
        run("xdotool", "type", "--delay", "30", "150.5", env=x)
        click(SAVE_BUTTON)
        if not wait_for(lambda: program.poll() is not None, 30):
            sys.exit("FAIL: the settings program did not close after the save")
        with open(os.path.join(folder, "mirusu.ini"), "rb") as f:
            lines = f.read().split(b"\r\n")
        print("saved size under de_DE.UTF-8: %r" % lines[2].decode("ascii", "replace"))
        if lines[2] != b"150":
            sys.exit("FAIL: the size box's \"150.5\" was saved as %r, not \"150\"" % lines[2])
        if os.path.exists(env["HARVALO_MESSAGE_LOG"]):
            sys.exit("FAIL: a message box was shown")
        print("ok")
    finally:
        for p in (program, xvfb):
            if p is not None and p.poll() is None:
                p.kill()
                p.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
