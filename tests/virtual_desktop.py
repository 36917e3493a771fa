"""What the tests of the real programs' windows share: commands run for their output, waiting for
a condition, and a virtual X display (Xvfb) at 96 dots per inch."""
import os
import shutil
import subprocess
import sys
import time


def run(*command, **kwargs):
    """Runs a command and returns what it printed, stripped; a failure raises."""
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs).stdout.strip()


def wait_for(condition, seconds, every=0.05):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(every)
    return condition()


def start_display(width=800, height=600):
    """Starts Xvfb on a free display; returns its process and the display's name (":N")."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height),
                             "-nolisten", "tcp", "-dpi", "96"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        return xvfb, ":" + f.readline().strip()


def program_environment(lang, display, **more):
    """The environment of a program under test: no proxy, the locale `lang` alone, Qt on the
    display at one pixel per pixel."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and "proxy" not in k.lower()}
    env.pop("HARVALO_MESSAGE_LOG", None)
    env.update(LANG=lang, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_SCALE_FACTOR="1",
               QT_AUTO_SCREEN_SCALE_FACTOR="0", QT_ENABLE_HIGHDPI_SCALING="0", **more)
    return env


def require_tools(*locales):
    """Ends the test with a note when Xvfb, xdotool or one of `locales` ("ja_JP.utf8") is missing."""
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            sys.exit("%s is missing: scripts/install-deps.sh installs it" % tool)
    present = run("locale", "-a").split()
    for name in locales:
        if name not in present:
            sys.exit("the locale %s is missing: scripts/install-deps.sh generates it" % name)


def end_all(processes, work):
    """Kills what is still running of `processes` (None is skipped) and removes the folder `work`."""
    for p in processes:
        if p is not None and p.poll() is None:
            p.kill()
            p.wait()
    shutil.rmtree(work, ignore_errors=True)


def program_folder(work, program_file, store):
    """A program folder in `work` holding a copy of `program_file`, settings naming a download
    folder beside it (floor 26), no reservation and the store `store` ((mark, address) pairs).
    Gives the folder. The tools' harvalo_files writes the files."""
    import harvalo_files
    folder = os.path.join(work, "program")
    downloads = os.path.join(work, "downloads")
    os.makedirs(folder)
    os.makedirs(downloads)
    shutil.copy2(program_file, folder)
    harvalo_files.write_settings(folder, downloads, 26)
    harvalo_files.write_reservations(folder, ["", "", ""])
    harvalo_files.write_store(folder, store)
    return folder
