#!/usr/bin/env python3
"""Today's web harvested: a generated site written the way today's sites carry their pictures and
videos, served by nginx on 127.0.0.1, crawled from its index by Harvalo with the box
今のウェブに合わせて集める ticked and not, by `wget -r -p` and by `wget2 -r -p` (when installed),
each with an accept list of the picture and video suffixes. For each it prints the share of the
site's pictures kept at any size and at their largest size, the videos kept, the requests the
server logged, how many media addresses were asked for more than once, and the time.

The site (seeded, the same bytes for the same arguments). Figures from the HTTP Archive's Web
Almanac, Media chapter: about a quarter to a third of pages use srcset (26.5 % of pages in 2020;
"about a third" in the years after), 95.9 % of pages show at least one contentful <img> (2021).
The other shares are this benchmark's own estimates, not published figures: <picture> with AVIF
and WebP sources on 8 % of pages, lazy pictures behind a data: placeholder (data-src) on 15 %, a
gallery of thumbnails linking their full-size pictures on 10 %, a video on 6 % (half <video src>,
half <video> with a WebM and an MP4 <source>), the formats of plain pictures 45 % JPEG, 25 % PNG,
25 % WebP and 5 % AVIF, a logo on every page. Pages link 3 to 6 others: half from the server's
root ("/news/p12.html"), the rest relative, absolute and scheme-relative ("//host/…").

A picture is one picture however many files show it (a srcset's three widths, a thumbnail and its
full-size file, a <picture>'s formats, a video's two formats); "at the largest size" counts the
pictures of which the largest file was kept. Every file starts with the bytes of its kind.

usage: todays_web_race.py [--pages 200] [--port 18090] [--seed 1] [--build build]
"""
import argparse
import hashlib
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))
import bench_site  # noqa: E402
import harvalo_files  # noqa: E402

MAGIC = bench_site.MEDIA_MAGIC
FOLDERS = ["news", "photo", "travel", "shop", "blog", "food"]
MEDIA_SUFFIXES = tuple(MAGIC)


class Site:
    """The pages, the files (path -> bytes) and the pictures and videos, each with its files and
    the file that is its largest."""

    def __init__(self, pages, port, seed):
        self.rng = random.Random(seed)
        self.port = port
        self.files = {}
        self.pictures = []  # (paths, largest path)
        self.videos = []    # paths
        self.pages = ["/index.html"] + ["/%s/p%d.html" % (self.rng.choice(FOLDERS), i) for i in range(1, pages)]
        self.make_pages()

    def body(self, path, size):
        suffix = os.path.splitext(path)[1]
        data = bytearray(self.rng.randbytes(size))
        magic = MAGIC[suffix]
        data[:len(magic)] = magic
        self.files[path] = bytes(data)

    def picture(self, stem, suffix, sizes):
        """Files stem-WIDTH.suffix for each (width, bytes); the picture's last is its largest."""
        paths = []
        for width, size in sizes:
            path = "%s-%d%s" % (stem, width, suffix)
            self.body(path, size)
            paths.append(path)
        self.pictures.append((paths, paths[-1]))
        return paths

    def link(self, frm, to):
        """A link from page `frm` to page `to`, in one of today's forms."""
        r = self.rng.random()
        if r < 0.5:
            return to
        if r < 0.8:
            return os.path.relpath(to, os.path.dirname(frm))
        if r < 0.9:
            return "http://127.0.0.1:%d%s" % (self.port, to)
        return "//127.0.0.1:%d%s" % (self.port, to)

    def make_pages(self):
        rng = self.rng
        self.body("/img/logo.png", 14000)
        self.pictures.append((["/img/logo.png"], "/img/logo.png"))
        children = {p: [] for p in self.pages}
        for i, page in enumerate(self.pages[1:], 1):
            children[self.pages[rng.randrange(i)]].append(page)  # a tree: every page is reached
        for n, page in enumerate(self.pages):
            stem = "/media/%s-%d" % (os.path.splitext(os.path.basename(page))[0], n)
            html = ['<!DOCTYPE html><html><head><meta charset="utf-8"><title>Page %d</title></head><body>' % n,
                    '<header><img src="/img/logo.png" alt="logo"></header>']
            srcset = rng.random() < 0.33
            picture = rng.random() < 0.08
            lazy = rng.random() < 0.15
            gallery = rng.random() < 0.10
            for k in range(rng.randint(1, 5) if rng.random() < 0.959 else 0):
                s = "%s-%d" % (stem, k)
                if gallery:
                    thumb, full = self.picture(s, ".jpg", [(160, rng.randint(2000, 4000)), (1600, rng.randint(40000, 90000))])
                    html.append('<a href="%s"><img src="%s" alt=""></a>' % (full, thumb))
                elif picture:
                    jpg = "%s-1200.jpg" % s
                    self.body(jpg, rng.randint(30000, 80000))
                    self.body("%s-1200.avif" % s, rng.randint(15000, 40000))
                    self.body("%s-1200.webp" % s, rng.randint(20000, 50000))
                    self.pictures.append(([jpg, "%s-1200.avif" % s, "%s-1200.webp" % s], None))
                    html.append('<picture><source type="image/avif" srcset="%s-1200.avif">'
                                '<source type="image/webp" srcset="%s-1200.webp"><img src="%s" alt=""></picture>'
                                % (s, s, jpg))
                elif srcset:
                    small, medium, large = self.picture(s, ".jpg", [(480, rng.randint(12000, 20000)),
                                                                    (960, rng.randint(30000, 50000)),
                                                                    (1920, rng.randint(60000, 100000))])
                    html.append('<img src="%s" srcset="%s 480w, %s 960w, %s 1920w" sizes="(max-width: 600px) 480px, '
                                '960px" alt="">' % (small, small, medium, large))
                else:
                    suffix = rng.choices([".jpg", ".png", ".webp", ".avif"], [45, 25, 25, 5])[0]
                    (path,) = self.picture(s, suffix, [(800, rng.randint(15000, 90000))])
                    if lazy:
                        html.append('<img class="lazyload" src="data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==" '
                                    'data-src="%s" alt="">' % path)
                    else:
                        html.append('<img src="%s" loading="lazy" alt="">' % path)
            if rng.random() < 0.06:
                v = "%s-video" % stem
                if rng.random() < 0.5:
                    self.body(v + ".mp4", rng.randint(150000, 300000))
                    self.videos.append([v + ".mp4"])
                    html.append('<video src="%s.mp4" controls></video>' % v)
                else:
                    self.body(v + ".webm", rng.randint(150000, 300000))
                    self.body(v + ".mp4", rng.randint(150000, 300000))
                    self.videos.append([v + ".webm", v + ".mp4"])
                    html.append('<video controls><source src="%s.webm" type="video/webm">'
                                '<source src="%s.mp4" type="video/mp4"></video>' % (v, v))
            others = children[page] + rng.sample(self.pages, rng.randint(1, 3))
            html.append("<nav>" + " ".join('<a href="%s">%s</a>' % (self.link(page, to), to) for to in others) + "</nav>")
            html.append("</body></html>")
            self.files[page] = "\r\n".join(html).encode()

    def write(self, folder):
        for path, data in self.files.items():
            full = os.path.join(folder, path.lstrip("/"))
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data)


def kept_files(folder):
    """The digests of every file under `folder`."""
    digests = set()
    for dirpath, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(dirpath, name), "rb") as f:
                digests.add(hashlib.sha256(f.read()).digest())
    return digests


def tally(site, digests):
    digest = {path: hashlib.sha256(data).digest() for path, data in site.files.items()}
    pictures = sum(1 for paths, _ in site.pictures if any(digest[p] in digests for p in paths))
    largest = sum(1 for paths, big in site.pictures
                  if (digest[big] in digests if big else any(digest[p] in digests for p in paths)))
    videos = sum(1 for paths in site.videos if any(digest[p] in digests for p in paths))
    return pictures, largest, videos


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=200)
    parser.add_argument("--port", type=int, default=18090)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="harvalo-todays-web-")
    site = Site(args.pages, args.port, args.seed)
    site.write(os.path.join(work, "site"))
    log = bench_site.serve(os.path.join(work, "site"), args.port, os.path.join(work, "nginx"))
    env = bench_site.client_environment()
    start = "http://127.0.0.1:%d/index.html" % args.port
    accept = ",".join("*" + s for s in MEDIA_SUFFIXES + (".html",))
    print("site: %d pages, %d pictures (%d files), %d videos" % (
        len(site.pages), len(site.pictures), sum(len(p) for p, _ in site.pictures), len(site.videos)))
    clients = []
    for todays in (False, True):
        name = "Harvalo, box " + ("ticked" if todays else "off")
        clients.append((name, todays, None))
    for tool in ("wget", "wget2"):
        if shutil.which(tool):
            clients.append(("%s -r -p" % tool, None, [tool, "-q", "-r", "-l", "inf", "-p", "-e", "robots=off", "-A", accept]))
        else:
            print("%s: not installed (apt-get install %s), left out" % (tool, tool))
    try:
        for name, todays, command in clients:
            out = os.path.join(work, "out-" + name.split(",")[0].split()[0] + str(todays))
            os.makedirs(out)
            if command is None:
                program = os.path.join(out, "program")
                downloads = os.path.join(out, "downloads")
                os.makedirs(program)
                os.makedirs(downloads)
                shutil.copy2(os.path.join(args.build, "program", "Harvalo"), program)
                harvalo_files.write_settings(program, downloads, 10, todays_kinds=todays)
                harvalo_files.write_store(program, [])
                harvalo_files.write_reservations(program, [start, "", ""])
                run, cwd, kept = [os.path.join(program, "Harvalo")], program, downloads
            else:
                run, cwd, kept = command + ["-P", out, start], out, out
            before = len(open(log).read().splitlines())
            began = time.monotonic()
            subprocess.run(run, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            seconds = time.monotonic() - began
            time.sleep(0.2)
            asked = bench_site.logged_requests(log, before)
            media = [a for a in asked if a.lower().split("?")[0].endswith(MEDIA_SUFFIXES)]
            again = len(media) - len(set(media))
            pictures, largest, videos = tally(site, kept_files(kept))
            print("%-20s pictures %5.1f %% (%d), at the largest size %5.1f %% (%d), videos %d of %d, "
                  "%d requests, %d media addresses asked again, %.1f s" % (
                      name, 100 * pictures / len(site.pictures), pictures, 100 * largest / len(site.pictures), largest,
                      videos, len(site.videos), len(asked), again, seconds))
    finally:
        bench_site.stop(args.port, os.path.join(work, "nginx"))
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
