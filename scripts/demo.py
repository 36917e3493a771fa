#!/usr/bin/env python3
"""The demo: Harvalo crawls the sample site in demo/site, served from 127.0.0.1, under Qt's
offscreen platform, and the demo prints what happened. Nothing beyond 127.0.0.1 is reached.

usage: demo.py [--build build] [--keep DIR]
"""
import argparse
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import harvalo_files  # noqa: E402

SITE = os.path.join(ROOT, "demo", "site")
FLOOR_KB = 10
requests = []

# The pages of the demo site that are not there, asked for because of the crawler's link rules,
# which the site shows on purpose: the page the link is on, the link as written there, and the rule.
RULES_BEHIND_404 = {
    "/ihongo.html": (
        "index.html", "<a href=nihongo.html>",
        "a link value without quotes loses its first character, so nihongo.html becomes ihongo.html "
        "(the quoted link beside it reaches the real page)"),
    "/gallery/gallery/movies.htm": (
        "gallery/photos.html", 'href="/gallery/movies.htm"',
        "a link that begins with \"/\" is appended to the folder of the page it is on (gallery/), "
        "not to the site's root"),
    "/gallery/index.html": (
        "gallery/photos.html", 'href="index.html"',
        "a relative link is joined to the folder of the page it is on (gallery/), and the demo site has "
        "no gallery/index.html"),
}


def explain_404s(pages):
    """A note on each page request that got 404, naming the link rule that made its address."""
    missing = [path for path, code in pages if code == 404]
    if not missing:
        return
    print("\nWhy %d of these pages answered 404 (not a fault: the crawler's link rules, shown by the "
          "demo site):" % len(missing))
    for path in missing:
        note = RULES_BEHIND_404.get(path)
        if note is not None:
            page, link, rule = note
            with open(os.path.join(SITE, page), "rb") as f:
                if link.encode() not in f.read():
                    note = None
        if note is None:
            print("  %s: no note (not one of the rules the demo shows)" % path)
        else:
            print("  %s: %s has %s; %s." % (path, page, link, rule))


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=SITE, **kwargs)

    def log_request(self, code="-", size="-"):
        requests.append((self.path, int(code) if str(code).isdigit() else 0))

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--keep", help="work in this folder and keep it")
    args = parser.parse_args()

    work = args.keep or tempfile.mkdtemp(prefix="harvalo-demo-")
    program = os.path.join(work, "program")
    downloads = os.path.join(work, "downloads")
    for folder in (program, downloads):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    for name in ("Harvalo", "環境設定", "sinki", "seiri"):
        shutil.copy2(os.path.join(args.build, "program", name), program)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = "http://127.0.0.1:%d" % server.server_address[1]

    # The crawler's files: settings, a store built for the site, and the index page reserved.
    harvalo_files.write_settings(program, downloads, FLOOR_KB)
    harvalo_files.write_store(program, [("0", base + "/gallery/movies.htm")])
    harvalo_files.write_reservations(program, [base + "/index.html", "", ""])

    print("Harvalo demo: crawling the sample site at %s/ (program folder %s)" % (base, program))
    env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
    env.update(QT_QPA_PLATFORM="offscreen", NO_PROXY="*", no_proxy="*")
    started = time.monotonic()
    try:
        result = subprocess.run([os.path.join(program, "Harvalo")], cwd=program, env=env, timeout=180,
                                stderr=subprocess.DEVNULL)
        status = result.returncode
    except subprocess.TimeoutExpired:
        status = None
    seconds = time.monotonic() - started
    server.shutdown()

    media = (".png", ".jpg", "jpeg", ".mpg", "mpeg", ".avi", ".mov", ".wmv", ".asf", ".rm")
    pages = [(p, c) for p, c in requests if not p.endswith(media)]
    print("\nPages visited, in the order asked for (%d):" % len(pages))
    for path, code in pages:
        print("  %3d  %s%s" % (code, base, path))
    explain_404s(pages)
    fetched = [(p, c) for p, c in requests if p.endswith(media)]
    print("\nMedia files fetched (%d); kept in %s (size floor %d kB):" % (len(fetched), downloads, FLOOR_KB))
    kept = sorted(os.listdir(downloads))
    for name in kept:
        print("  %8d bytes  %s" % (os.path.getsize(os.path.join(downloads, name)), name))
    if not kept:
        print("  (none)")
    print("  (%d of the %d fetched files were below the size floor and deleted again, or repeated a name)"
          % (len(fetched) - len(kept), len(fetched)))
    store = os.path.join(program, "keyurl.dat")
    with open(store, "rb") as f:
        data = f.read()
    records = [data[i:i + 192] for i in range(0, len(data), 192)]
    print("\nURL store keyurl.dat: %d records (%d visited, %d queued)" % (
        len(records), sum(r[:1] == b"1" for r in records), sum(r[:1] == b"0" for r in records)))
    for n, r in enumerate(records, 1):
        print("  %3d  %s  %s" % (n, r[:1].decode(), r[13:].decode("cp932", errors="replace").strip()))
    if status == 0 and all(r[:1] == b"1" for r in records):
        print("\nThe crawl went through the whole queue and ended with 調査完了です！！ (%.1f s)." % seconds)
    elif status is None:
        print("\nThe crawl did not end within the time limit.")
    else:
        print("\nHarvalo ended with status %s." % status)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
