#!/usr/bin/env python3
"""The Linux package as its users get it: its contents and control fields, its menu entries
(desktop-file-validate), and the installed programs run from the package extracted into a
temporary root (dpkg-deb -x) by a user with a temporary home folder:
- a first start makes the user's data folder and, through 環境設定 and sinki, the first files
  there, with the download folder proposed in the user's download folder (made too);
- a crawl of a site on 127.0.0.1 keeps its files in the download folder the settings name and
  writes its data files only in the user's data folder;
- a grown store is handed to seiri and back to the crawler, all in the user's data folder;
and nothing under the extracted root changes.

Nothing but 127.0.0.1 is reached: the programs run behind a proxy setting that sends every other
address to a closed port of 127.0.0.1, so that even a package that lost the user's data folder (and
found the store of built-in sites a first start left beside the programs) could fetch nothing.

usage: linux_package_test.py PACKAGE.deb
"""
import hashlib
import http.server
import os
import re
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import harvalo_files  # noqa: E402

PROGRAMS = ["Harvalo", "環境設定", "sinki", "seiri", "harvalo-store-check"]
LAUNCHERS = {"harvalo": "Harvalo", "harvalo-settings": "環境設定", "harvalo-sinki": "sinki",
             "harvalo-store-check": "harvalo-store-check"}
ENTRIES = {"harvalo.desktop": "harvalo", "harvalo-settings.desktop": "harvalo-settings"}
ICON_SIZES = [16, 24, 32, 48, 64, 128, 256]
# Every file a program of the suite may write in the data folder.
DATA_FILES = {"keyurl.dat", "keyurl.lock", "mirusu.ini", "yoyaku.txt", "geturl.txt", "sswork.txt"}

failures = []

# Every address but 127.0.0.1 goes to a proxy at a closed port of 127.0.0.1 (port 9, discard).
NETWORK_FENCE = {name: "http://127.0.0.1:9" for name in ("http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY",
                                                          "all_proxy")}
NETWORK_FENCE.update(no_proxy="127.0.0.1", NO_PROXY="127.0.0.1")


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        return re.search(r"project\(Harvalo VERSION ([0-9.]+)", f.read()).group(1)


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
    return condition


# ---- the package itself -------------------------------------------------------------------------

def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def png_alpha(path):
    """The alpha of every pixel of an 8-bit RGBA PNG without interlace, row by row; None for any other."""
    with open(path, "rb") as f:
        data = f.read()
    width, height = struct.unpack(">II", data[16:24])
    if data[24:29] != b"\x08\x06\x00\x00\x00":  # 8 bits, RGBA, deflate, no filter method but 0, no interlace
        return None
    packed, at = b"", 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind == b"IDAT":
            packed += data[at + 8:at + 8 + length]
        at += 12 + length
    raw, rows, previous = zlib.decompress(packed), [], bytearray(width * 4)
    for y in range(height):
        line = raw[y * (width * 4 + 1):(y + 1) * (width * 4 + 1)]
        kind, row = line[0], bytearray(line[1:])
        for i in range(len(row)):
            a = row[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                row[i] = (row[i] + a) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + b) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(list(row[3::4]))
        previous = row
    return rows


def desktop_entry(path):
    fields = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                fields[key] = value
    return fields


def check_package(deb, version, root):
    fields = {name: subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True).stdout.strip()
              for name in ("Package", "Version", "Architecture", "Section", "Depends", "Description")}
    check(fields["Package"] == "harvalo", "the package is named %r" % fields["Package"])
    check(fields["Version"] == version, "the package's version %r is not the project's %r" % (fields["Version"], version))
    check(os.path.basename(deb) == "harvalo_%s_amd64.deb" % version, "the file is named %s" % os.path.basename(deb))
    check(fields["Architecture"] == "amd64", "architecture %r" % fields["Architecture"])
    check(fields["Section"] != "", "no Section")
    depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",")]
    for needed in ("libqt6widgets6", "libcurl4", "libssl3", "libidn2-0", "zlib1g", "fonts-ipafont-gothic"):
        check(needed in depends, "Depends lacks %s: %s" % (needed, fields["Depends"]))
    description = fields["Description"]
    check("videos and images" in description and "動画と画像" in description,
          "the description is not in English and Japanese: %r" % description)
    control = subprocess.run(["dpkg-deb", "-I", deb], capture_output=True, text=True).stdout
    for script in ("preinst", "postinst", "prerm", "postrm"):
        check(script not in control, "the package runs a %s script" % script)

    # Where the files go: nothing outside /usr, the programs side by side in /usr/lib/harvalo.
    listed = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True).stdout.splitlines()
    for line in listed:
        path = line.split(None, 5)[5]
        check(path.startswith("./usr/"), "a file outside /usr: %s" % path)
        check(line.split()[1] == "root/root", "not owned by root: %s" % line)
    for name in PROGRAMS:
        path = os.path.join(root, "usr/lib/harvalo", name)
        check(os.path.isfile(path) and os.stat(path).st_mode & 0o777 == 0o755, "program %s missing or not 0755" % name)
    for launcher, program in LAUNCHERS.items():
        path = os.path.join(root, "usr/bin", launcher)
        if check(os.path.isfile(path) and os.access(path, os.X_OK), "launcher %s missing" % launcher):
            with open(path, encoding="utf-8") as f:
                check('/%s"' % program in f.read(), "launcher %s does not start %s" % (launcher, program))
    guide = os.path.join(root, "usr/share/doc/harvalo/docs/guide.ja.md")
    if check(os.path.isfile(guide), "the user's guide is not in /usr/share/doc/harvalo/docs"):
        with open(guide, encoding="utf-8") as f:
            for picture in re.findall(r"\]\((windows/[^)]+\.png)\)", f.read()):
                check(os.path.isfile(os.path.join(os.path.dirname(guide), picture)), "the guide's %s is missing" % picture)
    copyright = os.path.join(root, "usr/share/doc/harvalo/copyright")
    if check(os.path.isfile(copyright), "the package has no copyright file"):
        with open(copyright, encoding="utf-8") as f:
            text = f.read()
        check(text.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
              and "License: Expat\n Permission is hereby granted" in text and "\n .\n" in text
              and "2026 the Harvalo developers" in text, "the copyright file is not the MIT licence in Debian's format")
    # The icons for menus and panels: clear around the picture (its corners), not a grey square on a
    # dark panel, at each size and scalable.
    for size in ICON_SIZES:
        path = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/harvalo.png" % (size, size))
        if check(os.path.isfile(path) and png_size(path) == (size, size), "no %d-pixel icon" % size):
            alpha = png_alpha(path)
            check(alpha is not None and alpha[0][0] == 0 and alpha[-1][0] == 0 and alpha[0][-1] == 0
                  and any(a == 255 for row in alpha for a in row), "the %d-pixel icon is not clear around its picture" % size)
    scalable = os.path.join(root, "usr/share/icons/hicolor/scalable/apps/harvalo.svg")
    if check(os.path.isfile(scalable), "no scalable icon"):
        svg = xml.etree.ElementTree.parse(scalable).getroot()
        rects = [r for r in svg if r.tag.endswith("rect")]
        check(svg.get("viewBox") == "0 0 32 32" and len(rects) > 32
              and not any(r.get("x") == "0" and r.get("y") == "0" for r in rects),
              "the scalable icon is not the picture's pixels, clear around it")

    # The menu entries.
    for name, launcher in ENTRIES.items():
        path = os.path.join(root, "usr/share/applications", name)
        if not check(os.path.isfile(path), "menu entry %s missing" % name):
            continue
        result = subprocess.run(["desktop-file-validate", path], capture_output=True, text=True)
        check(result.returncode == 0 and result.stdout.strip() == "",
              "desktop-file-validate %s: %s%s" % (name, result.stdout, result.stderr))
        entry = desktop_entry(path)
        check(entry.get("Exec") == launcher, "%s starts %r" % (name, entry.get("Exec")))
        check(entry.get("Icon") == "harvalo", "%s has icon %r" % (name, entry.get("Icon")))
        check(entry.get("Categories") == "Network;FileTransfer;", "%s categories %r" % (name, entry.get("Categories")))
        for key in ("Name", "Name[ja]", "Comment", "Comment[ja]"):
            check(entry.get(key, "") != "", "%s has no %s" % (name, key))
    print("package: %d files listed, fields %s" % (len(listed), {k: v for k, v in fields.items() if k != "Description"}))


# ---- the installed programs, run by a user ------------------------------------------------------

def snapshot(folder):
    """Every entry under `folder`: its kind, mode, size, modification time and contents' hash."""
    entries = {}
    for base, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(base, name)
            st = os.lstat(path)
            digest = None
            if stat.S_ISREG(st.st_mode):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            entries[os.path.relpath(path, folder)] = (stat.S_IFMT(st.st_mode), st.st_mode & 0o7777,
                                                     st.st_size if digest else 0, st.st_mtime_ns, digest)
    return entries


def files_under(folder):
    return sorted(os.path.relpath(os.path.join(base, name), folder)
                  for base, _, names in os.walk(folder) for name in names)


class User:
    """A user of the installed package: a home folder of their own, and an environment as a desktop
    session gives it (no proxy: nothing but 127.0.0.1 is reached)."""

    def __init__(self, work, name, xdg_data_home=None, download_dir=None, harvalo_home=None):
        self.home = os.path.join(work, name)
        self.elsewhere = os.path.join(work, name + "-working-folder")  # the current folder of the launch
        runtime = os.path.join(work, name + "-runtime")
        for folder in (self.home, self.elsewhere, runtime):
            os.makedirs(folder)
        os.chmod(runtime, 0o700)
        self.env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "LANG": "ja_JP.UTF-8", "QT_QPA_PLATFORM": "offscreen",
                    "XDG_RUNTIME_DIR": runtime, "HARVALO_MESSAGE_LOG": os.path.join(work, name + "-messages.txt")}
        self.env.update(NETWORK_FENCE)
        self.messages = self.env["HARVALO_MESSAGE_LOG"]
        if xdg_data_home:
            self.env["XDG_DATA_HOME"] = xdg_data_home
        if download_dir:
            os.makedirs(os.path.join(self.home, ".config"))
            with open(os.path.join(self.home, ".config", "user-dirs.dirs"), "w", encoding="utf-8") as f:
                f.write('# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR="$HOME/%s"\n' % download_dir)
        self.data = os.path.join(xdg_data_home or os.path.join(self.home, ".local", "share"), "harvalo")
        if harvalo_home:
            self.env["HARVALO_HOME"] = harvalo_home
            self.data = harvalo_home

    def launch(self, root, launcher):
        return subprocess.Popen([os.path.join(root, "usr/bin", launcher)], cwd=self.elsewhere, env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

    def message_lines(self):
        if not os.path.exists(self.messages):
            return []
        with open(self.messages, encoding="utf-8") as f:
            return f.read().splitlines()


def programs_running(root):
    """The processes started from the extracted programs (the crawler starts the others detached):
    process id and program name."""
    found = []
    programs = os.path.join(root, "usr/lib/harvalo") + "/"
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                exe = os.readlink("/proc/%s/exe" % pid)
            except OSError:
                continue
            if exe.startswith(programs):
                found.append((int(pid), exe[len(programs):]))
    return found


def wait_until(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def end_programs(root):
    for pid, _ in programs_running(root):
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    wait_until(lambda: not programs_running(root), 10)


def settings_lines(folder):
    with open(os.path.join(folder, "mirusu.ini"), "rb") as f:
        return [line.decode("cp932") for line in f.read().split(b"\r\n")]


def first_start(root, work):
    """The first start from the menu, for a Japanese desktop (~/ダウンロード), for one that names no
    download folder (~/Downloads) with its data home moved, and for a user who names a second data
    folder in HARVALO_HOME: the crawler makes the data folder and hands over to 環境設定, which writes
    the settings and starts sinki, which builds the store; all in the user's data folder."""
    cases = [User(work, "hanako", download_dir="ダウンロード"),
             User(work, "taro", xdg_data_home=os.path.join(work, "taro-data")),
             User(work, "jiro", harvalo_home=os.path.join(work, "jiro-stores", "second"))]
    for user, downloads in zip(cases, ["ダウンロード/Harvalo", "Downloads/Harvalo", "Downloads/Harvalo"]):
        crawler = user.launch(root, "harvalo")
        status = crawler.wait(60)
        store = os.path.join(user.data, "keyurl.dat")
        built = wait_until(lambda: os.path.exists(store) and os.path.getsize(store) >= 52 * 192
                           and "sinki" not in [name for _, name in programs_running(root)], 60)
        settings_open = [pid for pid, name in programs_running(root) if name == "環境設定"]
        end_programs(root)
        print("first start of %s: crawler status %s, data folder %s: %s" % (
            os.path.basename(user.home), status, user.data, sorted(os.listdir(user.data)) if os.path.isdir(user.data) else None))
        check(status == 0, "the first start's crawler ended with %s" % status)
        check(built, "sinki built no store in %s" % user.data)
        check(len(settings_open) == 1, "環境設定 was not open after the first start (%d)" % len(settings_open))
        check(os.path.isdir(user.data) and set(os.listdir(user.data)) <= DATA_FILES,
              "the data folder holds %s" % (os.listdir(user.data) if os.path.isdir(user.data) else None))
        if os.path.exists(os.path.join(user.data, "mirusu.ini")):
            proposed = settings_lines(user.data)[0]
            check(proposed == os.path.join(user.home, downloads), "the proposed download folder is %r" % proposed)
        check(os.path.isdir(os.path.join(user.home, downloads)), "the download folder %s was not made" % downloads)
        extra = [p for p in files_under(user.home) + files_under(os.path.dirname(user.data))
                 if not p.startswith(".config/") and os.path.basename(p) not in DATA_FILES]
        check(extra == [], "files beside the data files: %s" % extra)
        check(os.listdir(user.elsewhere) == [], "files in the working folder: %s" % os.listdir(user.elsewhere))
        said = user.message_lines()
        check(len(said) == 1 and said[0].startswith("Harvalo\tはじめての起動です。続けて「環境設定」の画面を開きます。")
              and "Harvalo をもう一度起動すると、調査が始まります。" in said[0], "first-start messages: %s" % said)
    start_afresh(root, cases[0])


def start_afresh(root, user):
    """sinki started by its documented way (harvalo-sinki), and by its own path without HARVALO_HOME,
    after a first start: each builds the store afresh in the user's data folder, none beside the
    programs."""
    store = os.path.join(user.data, "keyurl.dat")
    for way in ("harvalo-sinki", "/usr/lib/harvalo/sinki"):
        harvalo_files.write_store(user.data, [("1", "http://127.0.0.1:9/only.html")])
        env = dict(user.env)
        env.pop("HARVALO_HOME", None)
        command = [os.path.join(root, "usr/bin", way)] if "/" not in way else [os.path.join(root, way.lstrip("/"))]
        status = subprocess.run(command, cwd=user.elsewhere, env=env, capture_output=True, timeout=120).returncode
        check(status == 0, "%s ended with %s" % (way, status))
        check(os.path.getsize(store) == 52 * 192, "%s did not build the store of 52 sites in %s (%d bytes)" % (
            way, user.data, os.path.getsize(store)))
        check(not os.path.exists(os.path.join(root, "usr/lib/harvalo/keyurl.dat")), "%s wrote beside the programs" % way)
    print("starting afresh: harvalo-sinki and /usr/lib/harvalo/sinki rebuilt the store in %s" % user.data)


def first_start_on_a_desktop(root, work):
    """The first start on a Japanese desktop (Xvfb, a window manager when one is installed): the
    message box says what comes, in the windows' font, and 環境設定, which opens after it, carries
    the suite's icon. Pictures of both go to the work folder (kept with --pictures)."""
    if shutil.which("Xvfb") is None or shutil.which("xdotool") is None or shutil.which("xprop") is None:
        print("note  no virtual display (Xvfb, xdotool, xprop): the first start on a desktop is not checked")
        return
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = ":" + f.readline().strip()
    manager = None
    if shutil.which("openbox"):
        manager = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
    try:
        user = User(work, "yoko", download_dir="ダウンロード")
        user.env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
        del user.env["HARVALO_MESSAGE_LOG"]
        user.launch(root, "harvalo")

        def window(title):
            result = subprocess.run(["xdotool", "search", "--name", "^%s$" % title], capture_output=True, text=True,
                                    env=dict(os.environ, DISPLAY=display))
            ids = result.stdout.split()
            return ids[0] if ids else None

        box = None
        if wait_until(lambda: window("Harvalo") is not None, 30):
            box = window("Harvalo")
            time.sleep(1)
            if "screenshot" in sys.argv:
                subprocess.run("xwd -root -silent -display %s | xwdtopnm 2>/dev/null | pnmtopng > %s" % (
                    display, os.path.join(tempfile.gettempdir(), "harvalo-first-start.png")), shell=True)
        check(box is not None, "no first-start message box was shown")
        # The box, once it is up and holds the focus, answers Return (the crawler's window, titled
        # Harvalo too, does nothing with it): Return again every two seconds until 環境設定 opens,
        # since on a busy machine the box may come after the crawler's window.
        opened = False
        for _ in range(15 if box else 0):
            subprocess.run(["xdotool", "key", "Return"], env=dict(os.environ, DISPLAY=display))
            opened = wait_until(lambda: window("Harvalo環境設定") is not None, 2)
            if opened:
                break
        check(opened, "環境設定 did not open after the first-start message")
        if opened:
            time.sleep(1)
            icon = subprocess.run(["xprop", "-id", window("Harvalo環境設定"), "_NET_WM_ICON"], capture_output=True,
                                  text=True, env=dict(os.environ, DISPLAY=display)).stdout
            check("_NET_WM_ICON(CARDINAL) = " in icon, "環境設定 carries no icon: %s" % icon[:200])
        print("first start on a desktop (%s): the message box %s, 環境設定 %s" % (
            display, "shown" if box else "missing", "opened with its icon" if opened else "missing"))
    finally:
        end_programs(root)
        if manager:
            manager.kill()
        xvfb.kill()


class Site(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    folder = None
    asked = []

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=Site.folder, **kwargs)

    def log_request(self, code="-", size="-"):
        Site.asked.append(self.path)

    def do_GET(self):
        if self.path != "/slow.jpg":
            return super().do_GET()
        # 300 kB in 30 pieces, one each 0.15 s: about 4.5 s, its length announced.
        self.send_response(200)
        self.send_header("Content-Type", "image/jpeg")
        self.send_header("Content-Length", str(30 * 10000))
        self.end_headers()
        for _ in range(30):
            self.wfile.write(b"j" * 10000)
            self.wfile.flush()
            time.sleep(0.15)

    def log_message(self, *args):
        pass


def serve_site(work):
    """Two pages on 127.0.0.1 linking three pictures above the size floor of 10 kB and one below."""
    site = os.path.join(work, "site")
    os.makedirs(site)
    pictures = {}
    for name, size in (("harbour.jpg", 30000), ("forest.png", 20000), ("sakura.jpg", 15000), ("tiny.png", 2000)):
        pictures[name] = os.urandom(size)
        with open(os.path.join(site, name), "wb") as f:
            f.write(pictures[name])
    Site.folder = site
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Site)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write('<html><body><a href="%s/harbour.jpg">a</a> <a href="%s/tiny.png">t</a> '
                '<a href="%s/more.html">more</a></body></html>\n' % (base, base, base))
    with open(os.path.join(site, "more.html"), "w") as f:
        f.write('<html><body><a href="%s/forest.png">f</a> <a href="%s/sakura.jpg">s</a></body></html>\n' % (base, base))
    return server, base, pictures


def kept_contents(folder):
    contents = set()
    for name in files_under(folder):
        with open(os.path.join(folder, name), "rb") as f:
            contents.add(f.read())
    return contents


def crawl(root, work, base, pictures, name, grown=False):
    """A crawl with prepared data files in the user's data folder; with `grown`, the store has grown
    past 85000 records, so the crawler hands over to seiri first, which starts it again."""
    user = User(work, name, download_dir="Downloads")
    downloads = os.path.join(user.home, "Downloads", "Harvalo")
    os.makedirs(downloads)
    os.makedirs(user.data)
    harvalo_files.write_settings(user.data, downloads, floor_kb=10)
    entries = []
    if grown:
        # Visited addresses on 127.0.0.1, in an order that keeps the search tree shallow.
        entries = [("1", "%s/seen/%s.html" % (base, hashlib.sha1(str(i).encode()).hexdigest())) for i in range(85000)]
    entries.append(("0", base + "/more.html"))
    harvalo_files.write_store(user.data, entries)
    harvalo_files.write_reservations(user.data, [base + "/index.html", "", ""])
    home_before = set(files_under(user.home))
    Site.asked.clear()

    started = time.monotonic()
    crawler = user.launch(root, "harvalo")
    status = crawler.wait(180)
    # The hand-over: seiri and then the crawler run on after the launched one has ended.
    ended = wait_until(lambda: not programs_running(root), 240)
    seconds = time.monotonic() - started
    end_programs(root)

    kept = kept_contents(downloads)
    wanted = {pictures[n] for n in ("harbour.jpg", "forest.png", "sakura.jpg")}
    print("%s: crawler status %s, %s in %.1f s; asked %s; kept %d files; data folder %s" % (
        name, status, "all programs ended" if ended else "programs still running", seconds, Site.asked, len(kept),
        sorted(os.listdir(user.data))))
    check(status == 0 and ended, "%s: the crawl did not end (status %s)" % (name, status))
    check(kept == wanted, "%s: kept %d files, not the three pictures above the floor" % (name, len(kept)))
    check(set(os.listdir(user.data)) <= DATA_FILES, "%s: the data folder holds %s" % (name, os.listdir(user.data)))
    new = sorted(set(files_under(user.home)) - home_before)
    expected_new = [p for p in new if p.startswith(".local/share/harvalo/") or p.startswith("Downloads/Harvalo/")]
    check(new == expected_new, "%s: files written outside the data and download folders: %s" % (
        name, sorted(set(new) - set(expected_new))))
    check(os.listdir(user.elsewhere) == [], "%s: files in the working folder: %s" % (name, os.listdir(user.elsewhere)))
    records = os.path.getsize(os.path.join(user.data, "keyurl.dat")) // 192
    if grown:
        check(records < 85000 and os.path.exists(os.path.join(user.data, "sswork.txt")),
              "%s: seiri did not thin the store in the data folder (%d records)" % (name, records))
    check(user.message_lines() == [], "%s: messages: %s" % (name, user.message_lines()))

    # The store checker on the PATH checks the user's store.
    result = subprocess.run([os.path.join(root, "usr/bin/harvalo-store-check")], cwd=user.elsewhere, env=user.env,
                            capture_output=True, text=True, timeout=60)
    check(result.returncode == 0 and os.path.join(user.data, "keyurl.dat") in result.stdout,
          "%s: harvalo-store-check: %s %s" % (name, result.stdout, result.stderr))


def a_long_download_on_a_desktop(root, work, base):
    """The installed crawler on a private session bus, its desktop entry where the desktop looks for
    it: a long download shows on the launcher entry (dbus-monitor hears the progress come and go),
    and the kept file carries its origin in its extended attributes."""
    if shutil.which("dbus-run-session") is None or shutil.which("dbus-monitor") is None:
        check(False, "dbus-run-session and dbus-monitor are not installed (scripts/install-deps.sh installs them)")
        return
    user = User(work, "sakura", download_dir="Downloads")
    user.env["XDG_DATA_DIRS"] = os.path.join(root, "usr/share")
    downloads = os.path.join(user.home, "Downloads", "Harvalo")
    os.makedirs(downloads)
    os.makedirs(user.data)
    harvalo_files.write_settings(user.data, downloads, floor_kb=10)
    harvalo_files.write_store(user.data, [])
    with open(os.path.join(Site.folder, "long.html"), "w") as f:
        f.write('<html><body><a href="%s/slow.jpg">a long picture</a></body></html>\n' % base)
    harvalo_files.write_reservations(user.data, [base + "/long.html?from=menu", "", ""])
    heard = os.path.join(work, "monitor.txt")
    script = ('dbus-monitor --session "type=\'signal\',interface=\'com.canonical.Unity.LauncherEntry\'" > "$0" 2>&1 & '
              'sleep 1; "$1"; status=$?; sleep 0.5; kill $!; exit $status')
    run = subprocess.run(["dbus-run-session", "--", "sh", "-c", script, heard, os.path.join(root, "usr/bin/harvalo")],
                         cwd=user.elsewhere, env=user.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    end_programs(root)
    with open(heard, encoding="utf-8", errors="replace") as f:
        said = f.read()
    kept = files_under(downloads)
    print("a long download on a desktop: crawler status %d, kept %s, the launcher heard %d updates" % (
        run.returncode, kept, said.count("member=Update")))
    check(run.returncode == 0 and len(kept) == 1, "the long download was not kept (status %d, %s)" % (run.returncode, kept))
    updates = said.split("member=Update")[1:]
    check(len(updates) >= 2 and all('string "application://harvalo.desktop"' in u for u in updates)
          and '"progress-visible"' in updates[0] and "boolean true" in updates[0] and "boolean false" in updates[-1],
          "the launcher entry did not hear the progress come and go: %s" % said[-2000:])
    probe = os.path.join(work, "probe")
    open(probe, "w").close()
    try:
        os.setxattr(probe, "user.probe", b"1")
    except OSError:
        print("  (this file system keeps no user attributes: the origin is not read back)")
        kept = []
    if kept:
        path = os.path.join(downloads, kept[0])
        try:
            origin = os.getxattr(path, "user.xdg.origin.url").decode()
            referrer = os.getxattr(path, "user.xdg.referrer.url").decode()
        except OSError as error:
            origin = referrer = "(%s)" % error
        check(origin == base + "/slow.jpg" and referrer == base + "/long.html?from=menu",
              "the kept file's origin reads %r, from %r" % (origin, referrer))


def main():
    deb, version = sys.argv[1], project_version()
    for tool in ("dpkg-deb", "desktop-file-validate"):
        if shutil.which(tool) is None:
            sys.exit("FAIL: %s is not installed (scripts/install-deps.sh installs it)" % tool)
    work = tempfile.mkdtemp(prefix="harvalo-package-")
    root = os.path.join(work, "root")
    try:
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        check_package(deb, version, root)
        before = snapshot(root)
        server, base, pictures = serve_site(work)
        try:
            crawl(root, work, base, pictures, "crawl")
            crawl(root, work, base, pictures, "grown", grown=True)
            first_start(root, work)  # it builds the store of built-in sites
            first_start_on_a_desktop(root, work)
            a_long_download_on_a_desktop(root, work, base)
        finally:
            end_programs(root)
            server.shutdown()
        after = snapshot(root)
        changed = sorted(path for path in set(before) | set(after) if before.get(path) != after.get(path))
        check(changed == [], "the extracted root changed: %s" % changed)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit("%d checks failed" % len(failures))
    print("linux package: all checks passed (%s, %d KiB)" % (os.path.basename(deb), os.path.getsize(deb) // 1024))


if __name__ == "__main__":
    main()
