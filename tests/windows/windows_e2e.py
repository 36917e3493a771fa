#!/usr/bin/env python3
"""The Windows programs under Wine, beside the Linux ones, on 127.0.0.1 only.

1. The first-run journey: 環境設定.exe in an empty program folder writes the reservations and the
   default settings and starts sinki.exe, which writes the 52-site store: byte for byte the store
   and work list of the Linux sinki.
2. Three crawls: Harvalo.exe and the Linux Harvalo crawl the same site from the same reservation,
   one after the other, through one server (a generated site; the demo's with its cp932 pages and
   quirky links; a gallery of today's kinds, .mp4, .webp, upper-case names and queries, with them
   chosen in the settings): the store, the page file, the reservations, the kept files (names and
   bytes) and the requests (in any order: the transfers in flight interleave on the wire) are the
   same.
3. A download folder with little room (a tmpfs of 3 MiB, where mounting is allowed) and a page of
   four files of 1 MB: Harvalo.exe with one transfer at a time and with several keeps the same three
   files and ends with the same message 61.
4. What is kept, by both programs, one transfer at a time and several: a reserved gallery crawled
   twice, the floor raised for the second run (the first run's files stay as they were); a page of
   error answers (nothing kept, nothing said); two links that give one name (two files), a third
   with the first one's bytes (that file); with today's kinds, a page sent as a picture and one
   picture at two addresses (kept once).
5. Today's web: a gallery written as today's sites write it (a thumbnail in the link to its full-size
   picture, srcset, picture, a lazy picture, videos, an icon on every page, root-relative and
   scheme-relative links), crawled with the box ticked by both programs, one at a time and several:
   the eight full-size files, the icon asked for once, only the two pages in the store.
6. Manners with the box ticked: two servers, one whose robots.txt disallows /private/ and asks for
   a second between requests, one whose picture answers 429 with Retry-After: 2 the first time; by
   both programs, one transfer at a time and several: nothing of /private/ asked, each robots.txt
   once, the requests a second apart, the picture kept on its second asking two seconds later, the
   other server going on meanwhile. With the box not ticked, robots.txt is never asked.
7. Today's Japanese web: a photo blog written as Japanese blogs are written today
   (tests/japanese_blog.py: a compressed UTF-8 index, a Shift_JIS diary, stylesheets, og:image,
   JSON-LD, full sizes, pictures at addresses of no kind, videos, a player's page), crawled with the
   box ticked by both programs, one at a time and several: every picture and video at its largest,
   Japanese names whole on disk, the pages filed in their ASCII form, the stylesheets asked for once;
   and with the box not ticked, the same classic crawl by both.
8. With --pictures DIR: a picture of each Windows window (client area under a drawn title bar).

Run by scripts/test-windows.sh under a virtual X display, with WINEPREFIX set.
usage: windows_e2e.py --windows build-windows/program --linux build/program [--pictures DIR]
"""
import argparse
import contextlib
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "tests"))
import harvalo_files  # noqa: E402
import japanese_blog  # noqa: E402

FAILURES = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        FAILURES.append(what)


def clean_environment(extra=None):
    env = dict(os.environ)
    for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"):
        env.pop(name, None)
    env["NO_PROXY"] = env["no_proxy"] = "*"
    env["WINEDEBUG"] = "-all"
    env.update(extra or {})
    return env


def windows_path(path):
    """The path of a Linux file as Wine's programs see it (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def files_of(folder):
    return {name: read(os.path.join(folder, name)) for name in sorted(os.listdir(folder))}


def wait_for(condition, seconds, step=0.1):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(step)
    return condition()


def install(source, folder, names):
    os.makedirs(folder, exist_ok=True)
    for name in names:
        shutil.copy2(os.path.join(source, name), folder)


def grab(window_title, caption, out_png):
    """A picture of a Wine window on the virtual display, through the pictures tool of the build."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        if '"%s"' % window_title in line:
            window_id = line.split()[0]
            grabber = os.path.join(ROOT, "build", "tools", "harvalo_window_pictures")
            subprocess.run([grabber, "--grab", window_id, caption, out_png], check=True,
                           env=clean_environment({"QT_QPA_PLATFORM": "xcb"}), capture_output=True)
            return True
    return False


@contextlib.contextmanager
def tests_server(site):
    """The tests' HTTP server on 127.0.0.1 serving the new folder `site`; gives its port."""
    os.makedirs(site)
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests", "http_test_server.py"), site],
                              stdout=subprocess.PIPE, env=clean_environment())
    try:
        yield int(server.stdout.readline())
    finally:
        server.kill()
        server.wait()


def the_zip():
    """The zip a Windows user gets: the five programs, the licence and the licences of what is
    compiled into them, in the folder Harvalo."""
    print("== the zip", flush=True)
    with zipfile.ZipFile(os.path.join(ROOT, "dist", "Harvalo-windows-x64.zip")) as z:
        names = sorted(z.namelist())
        licence = z.read("Harvalo/LICENSE.txt").decode("utf-8") if "Harvalo/LICENSE.txt" in names else ""
    expected = sorted("Harvalo/" + n for n in ["Harvalo.exe", "環境設定.exe", "sinki.exe", "seiri.exe",
                                               "harvalo-store-check.exe", "LICENSE.txt", "THIRD-PARTY.txt"])
    check(names == expected, "the zip holds the programs and the licences: %s" % names)
    check(licence.startswith("MIT License\r\n") and "the Harvalo developers" in licence,
          "the zip's LICENSE.txt is the MIT licence with Windows line ends")
    with zipfile.ZipFile(os.path.join(ROOT, "dist", "Harvalo-windows-x64.zip")) as z:
        others = z.read("Harvalo/THIRD-PARTY.txt").decode("utf-8") if "Harvalo/THIRD-PARTY.txt" in names else ""
    check("Niels Lohmann" in others and "Jean-loup Gailly" in others and "\r\n" in others,
          "the zip's THIRD-PARTY.txt holds the licences of nlohmann-json and zlib")


def http_client(args, work):
    print("== the WinHTTP client against the tests' server", flush=True)
    site = os.path.join(work, "http-site")
    with tests_server(site) as port, tests_server(os.path.join(work, "http-other-site")) as other:
        test = os.path.join(os.path.dirname(args.windows), "tests", "http_winhttp_test.exe")
        run = subprocess.run(["wine", test], env=clean_environment({
            "HARVALO_TEST_SERVER": "http://127.0.0.1:%d" % port, "HARVALO_TEST_SITE": windows_path(site),
            "HARVALO_TEST_OTHER_SERVER": "http://127.0.0.1:%d" % other}),
            capture_output=True, text=True, errors="replace", timeout=300)
        summary = [line for line in run.stdout.splitlines() if line.startswith("[  PASSED") or "FAILED" in line]
        for line in summary:
            print("      " + line)
        check(run.returncode == 0 and "[  PASSED  ]" in run.stdout and "SKIPPED" not in run.stdout,
              "every case of the WinHTTP client's contract holds")
        if run.returncode != 0:
            print(run.stdout[-4000:])


def windows_windows(args, work):
    print("== the Windows windows, driven by their messages", flush=True)
    with tests_server(os.path.join(work, "window-site")) as port:
        test = os.path.join(os.path.dirname(args.windows), "tests", "win32_window_test.exe")
        run = subprocess.run(["wine", test], env=clean_environment({"HARVALO_TEST_SERVER": "http://127.0.0.1:%d" % port}),
                             capture_output=True, text=True, errors="replace", timeout=300)
    for line in run.stdout.splitlines():
        if line.startswith("[  PASSED") or "FAILED" in line:
            print("      " + line)
    check(run.returncode == 0 and "[  PASSED  ]" in run.stdout,
          "the windows' places, Tab order, folder list and save; an address typed during a crawl")
    if run.returncode != 0:
        print(run.stdout[-4000:])


def little_room(args, work):
    """A download folder with little room (a file system of 3 MiB) and a page of four files of 1 MB,
    crawled by the Windows crawler with one transfer at a time and with several in flight: the same
    three files kept, and the same message 61 at the fourth."""
    print("== a download folder with little room, crawled by the Windows program", flush=True)
    room = os.path.join(work, "room")
    os.makedirs(room)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=3m", "tmpfs", room], capture_output=True).returncode != 0:
        print("note  no small file system could be mounted here (mounting needs root): not checked")
        return
    try:
        site = os.path.join(work, "room-site")
        with tests_server(site) as port:
            page = ""
            for c in "abcd":
                with open(os.path.join(site, c + ".jpg"), "wb") as f:
                    f.write(c.encode() * 1000000)
                page += '<a href="%s.jpg">\r\n' % c
            with open(os.path.join(site, "big.html"), "w") as f:
                f.write(page + '<a href="next.html">\r\n')
            results = {}
            for mode in ("one-at-a-time", "several"):
                for name in os.listdir(room):
                    os.remove(os.path.join(room, name))
                program = os.path.join(work, "room-crawl-" + mode)
                install(args.windows, program, ["Harvalo.exe"])
                harvalo_files.write_settings(program, windows_path(room), 10)
                harvalo_files.write_reservations(program, ["http://127.0.0.1:%d/big.html" % port, "", ""])
                log = os.path.join(work, "room-%s-messages.log" % mode)
                command = ["wine", "Harvalo.exe"] + (["--one-at-a-time"] if mode == "one-at-a-time" else [])
                code = subprocess.run(command, cwd=program, env=clean_environment({"HARVALO_MESSAGE_LOG": log}),
                                      capture_output=True, timeout=300).returncode
                with open(log, encoding="utf-8") if os.path.exists(log) else open(os.devnull) as f:
                    messages = f.read().splitlines()
                results[mode] = {"status": code, "messages": messages, "downloads": files_of(room)}
                print("      %s: status %d, %d files kept, messages %r" % (mode, code, len(results[mode]["downloads"]),
                                                                         messages))
        one, several = results["one-at-a-time"], results["several"]
        check(one["status"] == 1 and len(one["downloads"]) == 3 and len(one["messages"]) == 1
              and "（エラー 61）" in one["messages"][0], "one at a time keeps three files and ends with 61 at the fourth")
        check(several == one, "several in flight keep the same files and end with the same message")
        check(all(read(os.path.join(work, "room-crawl-" + mode, "yoyaku.txt")) ==
                  ("http://127.0.0.1:%d/big.html\r\n\r\n\r\n" % port).encode() for mode in ("one-at-a-time", "several")),
              "the page in hand waits for the next start: its reservation is back")
    finally:
        subprocess.run(["umount", room], capture_output=True)


def no_network(args, work):
    """Both crawlers started where there is no network at all (a namespace of their own, its loopback
    down), one transfer at a time and several: the run ends at the first page with the message that
    says so, and nothing is used up (the queued records still queued, the reservation back)."""
    print("== a start with no network, by both programs", flush=True)
    if subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode != 0:
        print("note  no network namespace of its own can be made here (root only): not checked")
        return
    entries = [("1", "http://seen.example/"), ("0", "http://a.example/"), ("0", "http://192.0.2.10/photos/")]
    for kind in ("linux", "windows"):
        for mode in ("one-at-a-time", "several"):
            program = os.path.join(work, "no-network-%s-%s" % (kind, mode))
            downloads, folder, command, env = crawler_folder(args, program, kind, mode)
            harvalo_files.write_settings(program, folder, 10)
            harvalo_files.write_reservations(program, ["http://r.example/", "", ""])
            harvalo_files.write_store(program, entries)
            store, reservations = read(os.path.join(program, "keyurl.dat")), read(os.path.join(program, "yoyaku.txt"))
            code = subprocess.run(["unshare", "-n"] + command, cwd=program, env=clean_environment(env),
                                  capture_output=True, timeout=300).returncode
            log = env["HARVALO_MESSAGE_LOG"]
            with open(log, encoding="utf-8") if os.path.exists(log) else open(os.devnull) as f:
                messages = f.read().splitlines()
            check(code == 1 and len(messages) == 1 and "ネットワークにつながっていないため" in messages[0]
                  and "sinki" not in messages[0],
                  "%s %s: ends with the message of no network: %d %r" % (kind, mode, code, messages))
            check(read(os.path.join(program, "keyurl.dat")) == store and
                  read(os.path.join(program, "yoyaku.txt")) == reservations,
                  "%s %s: every queued record still queued, the reservation back" % (kind, mode))


def journey(args, work):
    print("== the first-run journey", flush=True)
    windows = os.path.join(work, "journey-windows")
    linux = os.path.join(work, "journey-linux")
    install(args.windows, windows, ["環境設定.exe", "sinki.exe"])
    install(args.linux, linux, ["sinki"])
    log = os.path.join(work, "journey-messages.log")
    editor = subprocess.Popen(["wine", "環境設定.exe"], cwd=windows, env=clean_environment({"HARVALO_MESSAGE_LOG": log}),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run([os.path.join(linux, "sinki")], cwd=linux, check=True, timeout=120,
                   env=clean_environment({"QT_QPA_PLATFORM": "offscreen"}), capture_output=True)
    store = os.path.join(windows, "keyurl.dat")
    built = wait_for(lambda: os.path.exists(store) and os.path.getsize(store) == 52 * 192
                     and os.path.exists(os.path.join(windows, "sswork.txt")), 120)
    check(built, "環境設定.exe started sinki.exe, which wrote a store of 52 records")
    time.sleep(1)
    check(read(store) == read(os.path.join(linux, "keyurl.dat")), "its store is byte for byte the Linux sinki's")
    check(read(os.path.join(windows, "sswork.txt")) == read(os.path.join(linux, "sswork.txt")),
          "its work list is byte for byte the Linux sinki's")
    settings = read(os.path.join(windows, "mirusu.ini")).split(b"\r\n")
    check(settings[0] == windows_path(windows).encode("cp932") and settings[2] == b"26" and len(settings) == 9,
          "the default settings name the program folder as Windows sees it: %r" % settings[0])
    check(read(os.path.join(windows, "yoyaku.txt")) == b"\r\n\r\n\r\n", "the reservations are three empty lines")
    check(not os.path.exists(log), "no message box was shown")
    editor.kill()
    subprocess.run(["wineserver", "-k"], env=clean_environment(), capture_output=True)


# The first bytes of a file of each kind (crawler/reading/media_kinds.h), for bodies that are what their
# names say.
SIGNATURES = {".mp4": (4, b"ftyp"), ".m4v": (4, b"ftyp"), ".webm": (0, b"\x1a\x45\xdf\xa3"),
              ".mkv": (0, b"\x1a\x45\xdf\xa3"), ".webp": (0, b"RIFF\0\0\0\0WEBP"), ".jpg": (0, b"\xff\xd8\xff"),
              ".avif": (4, b"ftyp"), ".png": (0, b"\x89PNG\r\n\x1a\n")}


def media_body(name, size, fill):
    """`size` bytes of `fill` that start as a file of the kind of `name`'s suffix."""
    at, magic = SIGNATURES[os.path.splitext(name)[1].lower()]
    body = bytearray(fill * size)
    body[at:at + len(magic)] = magic
    body[at + len(magic)] = 0
    return bytes(body)


def write_gallery(site):
    """A gallery of today's web: videos and images of today's kinds, upper-case names, a query after
    the suffix, a ".GIF", one file below the floor of 1 kB, and a second page."""
    os.makedirs(os.path.join(site, "v"))
    os.makedirs(os.path.join(site, "i"))
    links = ["next.html", "v/movie1.mp4", "v/movie2.MP4?x=1", "v/clip.webm", "i/photo.webp", "i/IMG_0001.JPG",
             "i/classic.jpg", "i/anim.GIF", "i/small.webp", "i/pic.AVIF#top"]
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("".join('<a href="%s">\r\n' % link for link in links))
    with open(os.path.join(site, "next.html"), "w") as f:
        f.write('<a href="v/movie1.mp4"><a href="v/other.m4v"><a href="v/x.MKV">\r\n')
    for n, name in enumerate(["v/movie1.mp4", "v/movie2.MP4", "v/clip.webm", "v/other.m4v", "v/x.MKV", "i/photo.webp",
                              "i/IMG_0001.JPG", "i/classic.jpg", "i/pic.AVIF"]):
        with open(os.path.join(site, name), "wb") as f:
            f.write(media_body(name, 3000 + 100 * n, bytes([65 + n])))
    with open(os.path.join(site, "i", "anim.GIF"), "wb") as f:
        f.write(b"GIF89a" + b"g" * 3000)
    with open(os.path.join(site, "i", "small.webp"), "wb") as f:
        f.write(media_body("small.webp", 500, b"s"))


LONG_ASCII = "L" * 236 + ".jpg"   # 240 bytes
LONG_KANJI = "写" * 83 + ".jpg"    # 253 bytes of UTF-8: 272 with the fields before it


def fitted(name):
    """`name` cut as the crawlers cut a name: whole characters off the end of its stem, before its
    suffix, until it takes at most 255 bytes of UTF-8."""
    stem, dot, suffix = name.rpartition(".")
    suffix = dot + suffix
    while len((stem + suffix).encode("utf-8")) > 255:
        stem = stem[:-1]
    return stem + suffix


def write_keeping_site(site):
    """A reserved gallery: two pictures above a floor of 100 kB; one name in three folders (the third
    holds the first one's bytes); error answers of 32 kB; a page sent as a picture, and one picture
    at two addresses (kept once with today's kinds)."""
    for folder in ("a", "b", "c"):
        os.makedirs(os.path.join(site, folder))
    files = {"old.jpg": media_body("old.jpg", 110000, b"o"), "p1.jpg": media_body("p1.jpg", 120000, b"1"),
             "a/same.jpg": media_body("same.jpg", 101000, b"a"), "b/same.jpg": media_body("same.jpg", 102000, b"b"),
             "c/same.jpg": media_body("same.jpg", 101000, b"a"),
             "login.jpg": b"<!DOCTYPE html><html>" + b" " * 105000,
             "pic.webp": media_body("pic.webp", 103000, b"w"), "pic-large.webp": media_body("pic.webp", 103000, b"w")}
    for name, body in files.items():
        with open(os.path.join(site, name), "wb") as f:
            f.write(body)
    # Names too long for a file system once the fields before them are added: cut to fit, alike.
    for name, fill in ((LONG_ASCII, b"L"), (LONG_KANJI, b"K")):
        with open(os.path.join(site, name), "wb") as f:
            f.write(media_body(name, 104000, fill))
    links = ["old.jpg", "p1.jpg", "a/same.jpg", "b/same.jpg", "c/same.jpg", "login.jpg", "pic.webp", "pic-large.webp",
             LONG_ASCII, urllib.parse.quote(LONG_KANJI)]
    links += ["/_/status/%d/32000/%s" % (code, name) for code, name in
              ((404, "gone.jpg"), (403, "forbidden.jpg"), (429, "busy.jpg"), (500, "err.png"), (404, "clip.mp4"))]
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("".join('<a href="%s">\r\n' % link for link in links))


def crawler_folder(args, program, kind, mode):
    """A program folder with the Linux or the Windows crawler and an empty download folder: the
    download folder, as the crawler names it, the command that crawls one transfer at a time or
    several, and its environment (messages to messages.log in the program folder)."""
    downloads = os.path.join(program, "downloads")
    os.makedirs(downloads)
    if kind == "linux":
        install(args.linux, program, ["Harvalo"])
        folder, command, env = downloads, ["./Harvalo"], {"QT_QPA_PLATFORM": "offscreen"}
    else:
        install(args.windows, program, ["Harvalo.exe"])
        folder, command, env = windows_path(downloads), ["wine", "Harvalo.exe"], {}
    if mode == "one-at-a-time":
        command = command + ["--one-at-a-time"]
    env["HARVALO_MESSAGE_LOG"] = os.path.join(program, "messages.log")
    return downloads, folder, command, env


def write_todays_web(site, port):
    """A gallery of today's web in sub/, two pages in photos/, an icon shown on every page."""
    for folder in ("sub/big", "sub/thumb", "photos", "icons"):
        os.makedirs(os.path.join(site, folder))
    files = {"sub/big/p1.jpg": (3000, b"P"), "sub/thumb/p1.jpg": (2500, b"t"), "sub/p2.webp": (3000, b"2"),
             "sub/a-640.jpg": (2500, b"s"), "sub/a-1280.jpg": (3000, b"a"), "sub/x.avif": (2500, b"v"),
             "sub/x.jpg": (3000, b"x"), "sub/lazy.jpg": (3000, b"l"), "sub/v1.mp4": (5000, b"1"),
             "sub/v2.webm": (5000, b"2"), "photos/m.jpg": (3000, b"m"), "icons/logo.png": (500, b"i")}
    for name, (size, fill) in files.items():
        with open(os.path.join(site, name), "wb") as f:
            f.write(media_body(name, size, fill))
    pages = {
        "sub/gallery.html": '<a href="big/p1.jpg"><img src="thumb/p1.jpg"></a>\r\n<img src="p2.webp">\r\n'
                            '<img srcset="a-640.jpg 640w, a-1280.jpg 1280w">\r\n'
                            '<picture><source srcset="x.avif" type="image/avif"><img src="x.jpg"></picture>\r\n'
                            '<img data-src="lazy.jpg" src="data:image/gif;base64,R0lGODlhAQABAAAAACw=">\r\n'
                            '<video src="v1.mp4"></video><video><source src="v2.webm"></video>\r\n'
                            '<img src="/icons/logo.png"><a href="/photos/more.html">more</a>'
                            '<a href="//127.0.0.1:%d/photos/other.html#top">other</a>\r\n' % port,
        "photos/more.html": '<img src="/photos/m.jpg"><img src="../icons/logo.png"><a href="other.html">\r\n',
        "photos/other.html": '<img src="/icons/logo.png"><img src="/photos/m.jpg">\r\n',
    }
    for name, text in pages.items():
        with open(os.path.join(site, name), "w") as f:
            f.write(text)


def todays_web(args, work):
    print("== today's web: a gallery crawled with the box ticked, by both programs", flush=True)
    site = os.path.join(work, "todays-web-site")
    log = os.path.join(work, "todays-web-requests.log")
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests", "http_test_server.py"), site, log],
                              stdout=subprocess.PIPE, env=clean_environment())
    port = int(server.stdout.readline())
    try:
        write_todays_web(site, port)
        results = {}
        for kind, mode in (("linux", "one-at-a-time"), ("linux", "several"), ("windows", "one-at-a-time"),
                           ("windows", "several")):
            program = os.path.join(work, "todays-web-%s-%s" % (kind, mode))
            downloads, folder, command, env = crawler_folder(args, program, kind, mode)
            harvalo_files.write_settings(program, folder, 2, todays_kinds=True)
            harvalo_files.write_reservations(program, ["http://127.0.0.1:%d/sub/gallery.html" % port, "", ""])
            open(log, "w").close()
            code = subprocess.run(command, cwd=program, env=clean_environment(env), capture_output=True,
                                  timeout=300).returncode
            with open(log) as f:
                requests = sorted(f.read().splitlines())
            results[(kind, mode)] = {"status": code, "said": os.path.exists(env["HARVALO_MESSAGE_LOG"]),
                                     "store": read(os.path.join(program, "keyurl.dat")),
                                     "downloads": files_of(downloads), "requests": requests}
        reference = results[("linux", "one-at-a-time")]
        tails = sorted(n[n.index("-120-") + 5:] for n in reference["downloads"])
        check(reference["status"] == 0 and not reference["said"] and
              tails == sorted(["p1.jpg", "p2.webp", "a-1280.jpg", "x.jpg", "lazy.jpg", "v1.mp4", "v2.webm", "m.jpg"]),
              "the eight full-size files are kept, the thumbnail and the smaller sizes not: %s" % tails)
        check(reference["requests"].count("/icons/logo.png") == 1 and "/sub/thumb/p1.jpg" not in reference["requests"],
              "the icon of every page is asked for once, the thumbnail never")
        check(len(reference["store"]) == 2 * 192 and b"/photos/more.html" in reference["store"] and
              b"/photos/other.html" in reference["store"], "only the two pages are in the store")
        for key, value in results.items():
            if key != ("linux", "one-at-a-time"):
                check(value == reference, "%s %s keeps, files and asks for exactly what Linux does one at a time" % key)
    finally:
        server.kill()
        server.wait()


def japanese_web(args, work):
    print("== today's Japanese web: a photo blog crawled by both programs, the box ticked and not", flush=True)
    site = os.path.join(work, "japanese-blog-site")
    log = os.path.join(work, "japanese-blog-requests.log")
    japanese_blog.write(site)
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests", "http_test_server.py"), site, log],
                              stdout=subprocess.PIPE, env=clean_environment())
    port = int(server.stdout.readline())
    try:
        results = {}
        runs = [("linux", "one-at-a-time"), ("linux", "several"), ("windows", "one-at-a-time"), ("windows", "several")]
        for chosen in (True, False):
            for kind, mode in runs if chosen else runs[0::2]:
                program = os.path.join(work, "japanese-blog-%s-%s-%s" % (kind, mode, chosen))
                downloads, folder, command, env = crawler_folder(args, program, kind, mode)
                harvalo_files.write_settings(program, folder, 2, todays_kinds=chosen)
                harvalo_files.write_reservations(program, ["http://127.0.0.1:%d/index.html" % port, "", ""])
                open(log, "w").close()
                code = subprocess.run(command, cwd=program, env=clean_environment(env), capture_output=True,
                                      timeout=300).returncode
                with open(log, encoding="utf-8", errors="surrogateescape") as f:
                    requests = sorted(f.read().splitlines())
                results[(kind, mode, chosen)] = {"status": code, "said": os.path.exists(env["HARVALO_MESSAGE_LOG"]),
                                                 "store": read(os.path.join(program, "keyurl.dat")),
                                                 "downloads": files_of(downloads), "requests": requests}
        reference = results[("linux", "one-at-a-time", True)]
        tails = sorted(n[n.index("-120-") + 5:] for n in reference["downloads"])
        check(reference["status"] == 0 and not reference["said"] and tails == japanese_blog.KEPT_TAILS,
              "every picture and video the blog shows is kept at its largest, its Japanese name whole: %s" % tails)
        records = [reference["store"][i + 13:i + 192].rstrip(b" ").decode("ascii", "replace")
                   for i in range(0, len(reference["store"]), 192)]
        check(records == ["http://127.0.0.1:%d%s" % (port, path) for path in japanese_blog.FILED_PATHS],
              "the blog's pages are filed in their ASCII form: %s" % records)
        check(all(reference["requests"].count(path) == 1 for path in japanese_blog.ASKED_ONCE) and
              not any(path in reference["requests"] for path in japanese_blog.NEVER_ASKED),
              "each stylesheet is asked for once; the thumbnails, the smaller sizes, the icon and the fonts never")
        classic = results[("linux", "one-at-a-time", False)]
        check(classic["status"] == 0 and not classic["downloads"],
              "without the box the classic crawl reaches none of the blog's Japanese addresses")
        # Each kept file is marked with its origin (its zone information, where the volume keeps it):
        # under Wine, whose drives keep no named streams, the download folder holds no other entry.
        marked = [name for key, value in results.items() if key[0] == "windows" for name in value["downloads"]
                  if ":" in name or "Zone.Identifier" in name]
        check(marked == [], "the Windows crawls left no entry beside the kept files: %s" % marked)
        for key, value in results.items():
            if key[:2] != ("linux", "one-at-a-time"):
                check(value == results[("linux", "one-at-a-time", key[2])],
                      "%s %s, box %s, keeps, files and asks for exactly what Linux does one at a time" %
                      (key[0], key[1], "ticked" if key[2] else "not ticked"))
    finally:
        server.kill()
        server.wait()


def write_manners_sites(a_site, b_site, a_port):
    """Server a: a robots.txt that disallows /private/ and asks for a second between requests, and
    pages linking to pictures in and out of /private/. Server b, with no robots.txt: the reserved
    page, a picture that answers 429 with Retry-After: 2 the first time, and a link to a's page."""
    os.makedirs(os.path.join(a_site, "private"))
    texts = {"robots.txt": "User-agent: *\r\nDisallow: /private/\r\nCrawl-delay: 1\r\n",
             "index.html": '<a href="private/secret.html"><a href="private/hidden.jpg"><a href="a1.jpg">'
                           '<a href="a2.jpg"><a href="page2.html">\r\n',
             "page2.html": '<a href="a3.jpg">\r\n', "private/secret.html": '<a href="a4.jpg">\r\n'}
    for name, text in texts.items():
        with open(os.path.join(a_site, name), "w") as f:
            f.write(text)
    for n, name in enumerate(["a1.jpg", "a2.jpg", "a3.jpg", "private/a4.jpg", "private/hidden.jpg"]):
        with open(os.path.join(a_site, name), "wb") as f:
            f.write(media_body(name, 3000, bytes([65 + n])))
    with open(os.path.join(b_site, "busy.jpg"), "wb") as f:
        f.write(media_body("busy.jpg", 3000, b"b"))
    with open(os.path.join(b_site, "index.html"), "w") as f:
        f.write('<a href="_/busy/2/busy.jpg"><a href="http://127.0.0.1:%d/index.html">\r\n' % a_port)


def timed_requests(log):
    """The requests a server logged, with the time each came."""
    if not os.path.exists(log + ".times"):
        return []
    with open(log + ".times") as f:
        return [(float(line.split(" ", 1)[0]), line.rstrip("\n").split(" ", 1)[1]) for line in f if " " in line]


def manners(args, work):
    print("== manners with the box ticked: robots.txt, a crawl delay, a slow-down answer, by both programs", flush=True)
    results = {}
    for todays_kinds in (True, False):
        runs = [("linux", "one-at-a-time"), ("linux", "several"), ("windows", "one-at-a-time"), ("windows", "several")]
        for kind, mode in runs if todays_kinds else runs[1::2]:
            name = "manners-%s-%s-%s" % (kind, mode, "today" if todays_kinds else "classic")
            logs = [os.path.join(work, name + "-%s.log" % server) for server in "ab"]
            servers = [subprocess.Popen([sys.executable, os.path.join(ROOT, "tests", "http_test_server.py"),
                                         os.path.join(work, name + "-site-" + server), log],
                                        stdout=subprocess.PIPE, env=clean_environment())
                       for server, log in zip("ab", logs)]
            try:
                for server in "ab":
                    os.makedirs(os.path.join(work, name + "-site-" + server))
                a_port, b_port = (int(server.stdout.readline()) for server in servers)
                write_manners_sites(os.path.join(work, name + "-site-a"), os.path.join(work, name + "-site-b"), a_port)
                program = os.path.join(work, name)
                downloads, folder, command, env = crawler_folder(args, program, kind, mode)
                harvalo_files.write_settings(program, folder, 2, todays_kinds=todays_kinds)
                harvalo_files.write_reservations(program, ["http://127.0.0.1:%d/index.html" % b_port, "", ""])
                code = subprocess.run(command, cwd=program, env=clean_environment(env), capture_output=True,
                                      timeout=300).returncode
                a_times, b_times = timed_requests(logs[0]), timed_requests(logs[1])
                results[(kind, mode, todays_kinds)] = {
                    "status": code, "said": os.path.exists(env["HARVALO_MESSAGE_LOG"]),
                    "kept": sorted(n[n.index("-120-") + 5:] for n in files_of(downloads)),
                    "store": read(os.path.join(program, "keyurl.dat")).replace(b"%d" % a_port, b"A"),
                    "a": sorted(path for at, path in a_times), "b": sorted(path for at, path in b_times),
                    "a_times": a_times, "b_times": b_times}
            finally:
                for server in servers:
                    server.kill()
                    server.wait()
    for (kind, mode, todays_kinds), r in results.items():
        what = "%s %s, box %s" % (kind, mode, "ticked" if todays_kinds else "not ticked")
        check(r["status"] == 0 and not r["said"], "%s: the crawl ended by itself, nothing said" % what)
        if not todays_kinds:
            check("/robots.txt" not in r["a"] + r["b"] and "/private/secret.html" in r["a"] and
                  sorted(r["kept"]) == ["a1.jpg", "a2.jpg", "a3.jpg", "a4.jpg", "hidden.jpg"],
                  "%s: robots.txt never asked, /private/ crawled, the 429 not kept: %s" % (what, r["kept"]))
            continue
        check(r["kept"] == ["a1.jpg", "a2.jpg", "a3.jpg", "busy.jpg"], "%s: the files allowed are kept: %s" % (what, r["kept"]))
        check(r["a"] == sorted(["/robots.txt", "/index.html", "/a1.jpg", "/a2.jpg", "/page2.html", "/a3.jpg"]),
              "%s: nothing of /private/ asked, robots.txt once: %s" % (what, r["a"]))
        check(r["b"] == sorted(["/robots.txt", "/index.html", "/_/busy/2/busy.jpg", "/_/busy/2/busy.jpg"]),
              "%s: the busy picture asked twice, b's robots.txt once: %s" % (what, r["b"]))
        gaps = [later[0] - earlier[0] for earlier, later in zip(r["a_times"], r["a_times"][1:])]
        check(gaps and min(gaps) >= 0.8, "%s: a's requests a second apart (the least gap %.2f s)" % (what, min(gaps or [0])))
        busy = [at for at, path in r["b_times"] if path == "/_/busy/2/busy.jpg"]
        check(len(busy) == 2 and busy[1] - busy[0] >= 1.8, "%s: the picture asked again two seconds later" % what)
        if mode == "several" and len(busy) == 2:
            check(any(path == "/index.html" and busy[0] < at < busy[1] for at, path in r["a_times"]),
                  "%s: a's page was fetched meanwhile" % what)
        reference = results[("linux", "one-at-a-time", True)]
        check(all(r[key] == reference[key] for key in ("kept", "store", "a", "b")),
              "%s keeps, files and asks for exactly what Linux does one at a time" % what)


def keeping(args, work):
    print("== what is kept: a gallery crawled twice, error answers, names taken, by both programs", flush=True)
    site = os.path.join(work, "keeping-site")
    with tests_server(site) as port:
        write_keeping_site(site)
        results = {}
        for kind in ("linux", "windows"):
            for mode in ("one-at-a-time", "several"):
                for todays_kinds in (False, True):
                    program = os.path.join(work, "keeping-%s-%s-%s" % (kind, mode, todays_kinds))
                    downloads, folder, command, env = crawler_folder(args, program, kind, mode)
                    runs = []
                    for floor in (100, 150):
                        harvalo_files.write_settings(program, folder, floor, todays_kinds=todays_kinds)
                        harvalo_files.write_reservations(program, ["http://127.0.0.1:%d/index.html" % port, "", ""])
                        code = subprocess.run(command, cwd=program, env=clean_environment(env), capture_output=True,
                                              timeout=300).returncode
                        runs.append((code, files_of(downloads)))
                    results[(kind, mode, todays_kinds)] = (runs, os.path.exists(env["HARVALO_MESSAGE_LOG"]))
        for todays_kinds in (False, True):
            reference = results[("linux", "one-at-a-time", todays_kinds)]
            runs, said = reference
            tails = sorted(n[n.index("-120-") + 5:] for n in runs[0][1])
            expected = ["old.jpg", "p1.jpg", "same-2.jpg", "same.jpg"]
            expected += ["pic.webp"] if todays_kinds else ["login.jpg"]
            # Today's web keeps the long names cut to fit (the classic link rules cut a link at 180
            # characters, so it asks for another address, which is not there).
            prefix = "04-2027-000000-120-"  # the fields before the tail: as long on every day
            if todays_kinds:
                expected += [fitted(prefix + tail)[len(prefix):] for tail in (LONG_ASCII, LONG_KANJI)]
            check(runs[0][0] == 0 and tails == sorted(expected) and not said,
                  "%s: the first run keeps %s and says nothing: %s" % (
                      "today's kinds" if todays_kinds else "the classic kinds", sorted(expected), tails))
            check(runs[1] == runs[0], "the second run, with the floor raised above them, leaves every file as it was")
            for key, value in results.items():
                if key[2] == todays_kinds and key != ("linux", "one-at-a-time", todays_kinds):
                    check(value == reference, "%s %s keeps exactly what the Linux crawler keeps one at a time" % key[:2])


def crawl(args, work, name, generated, todays_kinds=False):
    """Both crawlers on one site: a generated one, the demo's (cp932 pages, the quirky links), or a
    gallery of today's kinds crawled with them chosen."""
    print("== a crawl of the %s site by both programs" % name, flush=True)
    site = os.path.join(work, name + "-site") if generated or todays_kinds else os.path.join(ROOT, "demo", "site")
    server_log = os.path.join(work, name + "-requests.log")
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests", "http_test_server.py"), site, server_log],
                              stdout=subprocess.PIPE, env=clean_environment())
    port = int(server.stdout.readline())
    try:
        if generated:
            subprocess.run([sys.executable, os.path.join(ROOT, "bench", "site", "make_site.py"), "--out", site,
                            "--pages", "60", "--port", str(port), "--seed", "7"], check=True, capture_output=True)
        if todays_kinds:
            write_gallery(site)
        results = {}
        for kind in ("linux", "windows"):
            program = os.path.join(work, name + "-crawl-" + kind)
            downloads, folder, command, env = crawler_folder(args, program, kind, "several")
            harvalo_files.write_settings(program, folder, 10 if generated else 1, todays_kinds=todays_kinds)
            harvalo_files.write_reservations(program, ["http://127.0.0.1:%d/index.html" % port, "", ""])
            env["HARVALO_MESSAGE_LOG"] = os.path.join(work, kind + "-messages.log")
            open(server_log, "w").close()
            day = datetime.date.today()
            started = time.monotonic()
            code = subprocess.run(command, cwd=program, env=clean_environment(env), capture_output=True,
                                  timeout=600).returncode
            seconds = time.monotonic() - started
            check(code == 0, "%s: Harvalo ended by itself with status 0 (%s)" % (kind, code))
            check(day == datetime.date.today(), "%s: the date did not change during the crawl" % kind)
            check(not os.path.exists(env["HARVALO_MESSAGE_LOG"]), "%s: no message box was shown" % kind)
            with open(server_log, encoding="utf-8", errors="surrogateescape") as f:
                requests = sorted(f.read().splitlines())
            results[kind] = {
                "store": read(os.path.join(program, "keyurl.dat")),
                "page file": read(os.path.join(program, "geturl.txt")),
                "reservations": read(os.path.join(program, "yoyaku.txt")),
                "downloads": files_of(downloads),
                "requests": requests,
            }
            print("      %s: %d records, %d files kept, %d requests in %.1f s" % (
                kind, len(results[kind]["store"]) // 192, len(results[kind]["downloads"]), len(requests), seconds))
        linux, windows = results["linux"], results["windows"]
        for what in ("store", "page file", "reservations", "requests"):
            check(linux[what] == windows[what], "the %s of both is the same" % what)
            if linux[what] != windows[what] and what == "requests":
                print("      linux:   %s\n      windows: %s" % (linux[what], windows[what]))
        check(sorted(linux["downloads"]) == sorted(windows["downloads"]), "the kept files have the same names")
        check(linux["downloads"] == windows["downloads"], "the kept files have the same bytes")
        check(len(linux["downloads"]) > 0 and len(linux["store"]) > (60 * 192 if generated else 0),
              "the crawl kept files and filed pages")
        if todays_kinds:
            tails = sorted(n[n.index("-120-") + 5:] for n in linux["downloads"])  # 127.0.0.1 gives "120"
            check(tails == sorted(["movie1.mp4", "movie2.mp4", "clip.webm", "photo.webp", "IMG_0001.jpg", "classic.jpg",
                                   "pic.avif", "other.m4v", "x.mkv"]) and len(linux["store"]) == 192,
                  "today's kinds were kept, named with their suffix in small letters, and only the page was "
                  "filed: %s" % tails)
    finally:
        server.kill()
        server.wait()


def window_shown(title):
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return '"%s"' % title in tree


def pictures(args, work):
    """Each Windows window on a program folder and a folder tree made for the picture."""
    print("== pictures of the Windows windows", flush=True)
    tree = os.path.join(tempfile.gettempdir(), "Harvalo")
    shutil.rmtree(tree, ignore_errors=True)
    program = os.path.join(tree, "program")
    downloads = os.path.join(tree, "ダウンロード")
    for sub in ("写真", "動画", "2004"):
        os.makedirs(os.path.join(downloads, sub))
    install(args.windows, program, ["Harvalo.exe", "環境設定.exe", "sinki.exe"])
    harvalo_files.write_settings(program, windows_path(downloads), 26, 1)
    harvalo_files.write_reservations(program, ["http://127.0.0.1:8080/gallery/index.html", "", ""])
    env = clean_environment({"HARVALO_MESSAGE_LOG": os.path.join(work, "pictures-messages.log")})
    shots = [("環境設定.exe", "Harvalo環境設定", "settings-windows.png"), ("sinki.exe", "初起動", "sinki-windows.png"),
             ("Harvalo.exe", "Harvalo", "harvalo-windows.png")]
    for program_file, title, name in shots:
        if program_file == "Harvalo.exe":  # a crawl that waits for its first page: the window as it works
            harvalo_files.write_reservations(program, ["http://127.0.0.1:1/", "", ""])
        running = subprocess.Popen(["wine", program_file], cwd=program, env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        shown = wait_for(lambda: window_shown(title), 30)
        time.sleep(0.5)
        check(shown and grab(title, title, os.path.join(args.pictures, name)), "a picture of " + title)
        running.kill()
        subprocess.run(["wineserver", "-k"], env=clean_environment(), capture_output=True)
        running.wait()
    shutil.rmtree(tree, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows", default=os.path.join(ROOT, "build-windows", "program"))
    parser.add_argument("--linux", default=os.path.join(ROOT, "build", "program"))
    parser.add_argument("--pictures", help="write pictures of the Windows windows into this folder")
    args = parser.parse_args()
    if args.pictures:
        os.makedirs(args.pictures, exist_ok=True)
    work = tempfile.mkdtemp(prefix="harvalo-windows-")
    try:
        the_zip()
        http_client(args, work)
        windows_windows(args, work)
        journey(args, work)
        crawl(args, work, "generated", True)
        crawl(args, work, "demo", False)
        crawl(args, work, "gallery", False, todays_kinds=True)
        little_room(args, work)
        no_network(args, work)
        keeping(args, work)
        todays_web(args, work)
        japanese_web(args, work)
        manners(args, work)
        if args.pictures:
            pictures(args, work)
    finally:
        subprocess.run(["wineserver", "-k"], env=clean_environment(), capture_output=True)
        shutil.rmtree(work, ignore_errors=True)
    if FAILURES:
        print("%d checks failed" % len(FAILURES))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
