#!/usr/bin/env python3
"""The real crawler's window on a virtual X display (Xvfb), under a Japanese desktop's locale
(LANG=ja_JP.UTF-8) and under C, driven with the keyboard and the mouse (xdotool), against a slow
site on 127.0.0.1 (each page answers after a second, the first after four):
- An address typed into the address box while a page arrives is fetched next, before the queue
  goes on, and is not added to the store.
- A second crawler started on the same program folder shows no window of its own: only its message
  box "Harvalo は既に動いています。", over the first crawler's window; it ends with status 1.

usage: crawler_program_window_test.py PROGRAM_FILE TOOLS_FOLDER
"""
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time

program_file, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from virtual_desktop import (end_all, program_environment, program_folder, require_tools, run,  # noqa: E402
                             start_display, wait_for)

# The address box Text1 at 120, 120 twips, 735 wide: its middle, in pixels at 96 dots per inch.
ADDRESS_BOX = (120 // 15 + 24, 120 // 15 + 9)
PAGE_SECONDS = 1.0
# The first page takes longer: the user's click, select-all and typing all land while it arrives,
# also on a busy machine (a selection is no edit: a page turn in between would replace it).
FIRST_PAGE_SECONDS = 4.0


class SlowSite(http.server.ThreadingHTTPServer):
    """Pages /p1.html to /p6.html, each linking the next, and /typed.html; every answer after a
    second. The paths asked for are logged in order."""

    def __init__(self):
        self.asked = []
        self.lock = threading.Lock()
        super().__init__(("127.0.0.1", 0), SlowSite.Handler)

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            with self.server.lock:
                self.server.asked.append(self.path)
            time.sleep(FIRST_PAGE_SECONDS if self.path == "/p1.html" else PAGE_SECONDS)
            if self.path.startswith("/p"):
                n = int(self.path[2:].split(".")[0])
                body = ('<a href="p%d.html">next</a>\r\n' % (n + 1) if n < 6 else "last\r\n").encode()
            else:
                body = b"typed page\r\n"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    def handle_error(self, request, client_address):
        pass  # a transfer the crawler ended early (its window closed) is no fault of the site
    def paths(self):
        with self.lock:
            return list(self.asked)


def visible_windows(env, pid):
    """The visible top-level windows of process `pid` (by the process each window names)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ".*"], env=env,
                           capture_output=True, text=True).stdout.split()
    mine = []
    for w in found:
        owner = subprocess.run(["xdotool", "getwindowpid", w], env=env, capture_output=True, text=True).stdout.strip()
        if owner == str(pid):
            mine.append(w)
    return mine


def check_under(lang):
    work = tempfile.mkdtemp(prefix="harvalo-window-")
    site = SlowSite()
    threading.Thread(target=site.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % site.server_address[1]
    xvfb = None
    processes = []
    try:
        folder = program_folder(work, program_file, [("0", base + "/p1.html")])

        xvfb, display = start_display()
        env = program_environment(lang, display)
        program = os.path.join(folder, os.path.basename(program_file))
        first = subprocess.Popen([program, "--one-at-a-time"], cwd=folder, env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(first)
        if not wait_for(lambda: visible_windows(env, first.pid), 60):
            sys.exit("FAIL (%s): the crawler showed no window" % lang)
        window = visible_windows(env, first.pid)[0]
        if not wait_for(lambda: "/p1.html" in site.paths(), 30):
            sys.exit("FAIL (%s): the crawler did not ask for its first page" % lang)

        # While p1 arrives, the user types an address into the box (a click, all selected, typed).
        typed = base + "/typed.html"
        run("xdotool", "mousemove", "--window", window, str(ADDRESS_BOX[0]), str(ADDRESS_BOX[1]), "click", "1", env=env)
        run("xdotool", "key", "--window", window, "ctrl+a", env=env)
        run("xdotool", "type", "--window", window, "--delay", "10", typed, env=env)
        if not wait_for(lambda: "/p3.html" in site.paths(), 30):
            sys.exit("FAIL (%s): the crawl did not go on: %r" % (lang, site.paths()))
        asked = site.paths()
        print("asked (%s): %s" % (lang, " ".join(asked)))
        if asked[:4] != ["/p1.html", "/typed.html", "/p2.html", "/p3.html"]:
            sys.exit("FAIL (%s): the typed address was not fetched right after the page in hand: %r" % (lang, asked))

        # A second crawler on the same folder: its message box, and no window of its own.
        second = subprocess.Popen([program], cwd=folder, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        processes.append(second)
        if not wait_for(lambda: visible_windows(env, second.pid), 30):
            sys.exit("FAIL (%s): the second crawler showed nothing" % lang)
        time.sleep(0.5)  # whatever else it would show, shown by now
        shown = visible_windows(env, second.pid)
        geometry = [run("xdotool", "getwindowgeometry", w, env=env).replace("\n", " ") for w in shown]
        crawler_geometry = run("xdotool", "getwindowgeometry", window, env=env).split("Geometry:")[1].strip()
        print("second crawler's windows (%s): %r" % (lang, geometry))
        if len(shown) != 1 or geometry[0].endswith(crawler_geometry):
            sys.exit("FAIL (%s): the second crawler showed a window of its own beside its message: %r" % (lang, geometry))
        run("xdotool", "windowfocus", "--sync", shown[0], env=env)
        run("xdotool", "key", "Return", env=env)
        if not wait_for(lambda: second.poll() is not None, 30):
            sys.exit("FAIL (%s): the second crawler did not end after its message" % lang)
        if second.returncode != 1:
            sys.exit("FAIL (%s): the second crawler ended with status %d" % (lang, second.returncode))

        if not wait_for(lambda: first.poll() is not None, 60):
            sys.exit("FAIL (%s): the crawl did not end" % lang)
        with open(os.path.join(folder, "keyurl.dat"), "rb") as f:
            store = f.read()
        if b"typed.html" in store or b"p6.html" not in store:
            sys.exit("FAIL (%s): the typed address was stored, or the queue was not crawled to its end" % lang)
    finally:
        site.shutdown()
        end_all(processes + [xvfb], work)


def main():
    require_tools("ja_JP.utf8")
    check_under("ja_JP.UTF-8")
    check_under("C")
    print("ok")


if __name__ == "__main__":
    main()
