#!/usr/bin/env python3
"""Today's Japanese web harvested: a generated photo blog written as Japanese photo blogs are
written today, served by nginx on 127.0.0.1 (pages and stylesheets compressed, as servers send
them), crawled from its index by Harvalo with the box 今のウェブに合わせて集める ticked and not,
`wget -r -p`, `wget2 -r` and HTTrack (each when installed: apt-get install wget2 httrack), the
peers with one accept list of the picture, video, page and stylesheet suffixes. For each it prints
the pictures kept (at any size, and at their largest size), the videos, the requests the server
logged, the media addresses asked for more than once, and how many kept files whose name is
Japanese keep it readable on disk.

The site (seeded: the same bytes for the same arguments) and where its shares come from:
- Encodings: most Japanese sites are UTF-8 today, a few still Shift_JIS or EUC-JP (W3Techs' surveys
  of the sites in Japanese put UTF-8 at about nine in ten, Shift_JIS and EUC-JP at most of the
  rest); here 88 % UTF-8, 8 % Shift_JIS, 4 % EUC-JP. The blog's pages say UTF-8 in their
  Content-Type, as blog platforms send them; the posts only in a <meta>, or (two in five of them)
  not at all; each legacy page in its <meta>.
- Names: picture files and page addresses in Japanese, as Japanese blogs and CMSs name uploads after
  their titles: 60 % of picture names and half the posts' addresses (a tenth of the names in
  half-width katakana, a few with a space); a fifth of the pages write their addresses
  percent-encoded. The rest ASCII.
- How pictures are shown: the HTTP Archive's Web Almanac (Media chapter) gives srcset on about a
  quarter to a third of pages and lazy loading on a growing share; og:image is written by every
  blog platform's share buttons. The other shares are this benchmark's own estimates: per picture,
  30 % a plain <img>, 20 % a srcset of three widths, 15 % a lightbox (a thumbnail linking a middle
  size, the full size in data-full, or data-zoom-image), 10 % lazy (data-src, or a data-bg on a
  <div>), 10 % at an address of no kind (/media/12345, served as application/octet-stream), 5 % a
  framework's image address (/_next/image?url=…, its bytes WebP or PNG under a .jpg name), 10 % a
  CSS background (an album cover whose only file is in a shared stylesheet, or a style attribute);
  og:image on 70 % of pages, twitter:image on 40 %, JSON-LD images on 25 %.
- Videos on 8 % of pages: a <video> with a poster, a <video> with WebM and MP4 sources, an og:video
  alone, a lightbox's data-video-src, or a player's page in an <iframe>.
- Pages link 3 to 6 others, relative and from the server's root, and their next and prev.
A picture is one picture however many files show it (a srcset's widths, a thumbnail and its
larger sizes); "at the largest" counts those of which the largest file was kept. Every file starts
with the bytes of its kind.

usage: japanese_web_race.py [--pages 300] [--port 18091] [--seed 1] [--build build]
"""
import argparse
import hashlib
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))
import bench_site  # noqa: E402

MAGIC = bench_site.MEDIA_MAGIC
WORDS = ["紅葉", "富士山", "桜", "猫", "子猫", "犬", "空", "海", "夜景", "祭り", "温泉", "寺", "神社", "花火", "雪景色",
         "夕日", "朝日", "山", "川", "湖", "京都", "奈良", "東京", "大阪", "札幌", "沖縄", "ラーメン", "寿司", "カメラ",
         "散歩", "旅行", "写真", "風景", "紫陽花", "向日葵", "梅", "城", "駅", "電車", "港"]
HALF_WIDTH = ["ｶﾒﾗ", "ﾈｺ", "ｻｸﾗ", "ﾔﾏ", "ｿﾗ", "ﾐﾅﾄ"]
PEER_SUFFIXES = (".jpg", ".jpeg", ".png", ".webp", ".avif", ".mp4", ".webm", ".html", ".css")
MEDIA_SUFFIXES = (".jpg", ".jpeg", ".png", ".webp", ".avif", ".mp4", ".webm")
# The server's own rules: UTF-8 pages say so in their header, as blog platforms send them, but for
# the old pages (Shift_JIS and EUC-JP, each with its <meta>) and the posts (UTF-8, with a <meta> or
# with nothing but their bytes); the framework's image address answers with the file its url=
# names.
SERVER_CONF = """    charset utf-8;
    location /old/ { charset off; }
    location /posts/ { charset off; }
    location = /_next/image {
      if ($arg_url ~ "^%2Fimages%2F(?<next_name>[A-Za-z0-9._-]+)$") { rewrite ^ /_next/store/$next_name? last; }
      return 404;
    }
"""


class Site:
    """The pages, the files (path on disk -> bytes), the pictures (their files, the largest, the
    Japanese name they are shown under or None) and the videos (files, name)."""

    def __init__(self, pages, port, seed):
        self.rng = random.Random(seed)
        self.port = port
        self.files = {}
        self.pictures = []
        self.videos = []
        self.sheets = {}  # stylesheet path -> its rules
        self.serial = 0
        self.pages = ["/index.html"]
        for i in range(1, pages):
            r = self.rng.random()
            if r < 0.08:
                self.pages.append("/old/日記%d.html" % i)  # Shift_JIS
            elif r < 0.12:
                self.pages.append("/old/euc/記録%d.html" % i)  # EUC-JP
            elif r < 0.56:
                self.pages.append("/blog/2024/%02d/%s%d.html" % (i % 12 + 1, self.rng.choice(WORDS), i))
            else:
                self.pages.append("/posts/%d.html" % i)
        self.make_pages()

    # --- Files ---

    def name(self):
        """A picture's file name stem: Japanese 60 % (a tenth half-width, a few with a space)."""
        self.serial += 1
        r = self.rng.random()
        if r < 0.06:
            return "%s%02d" % (self.rng.choice(HALF_WIDTH), self.serial), True
        if r < 0.12:
            return "%s %02d" % (self.rng.choice(WORDS), self.serial), True
        if r < 0.60:
            return "%s%02d" % (self.rng.choice(WORDS), self.serial), True
        return "img_%05d" % self.serial, False

    def body(self, path, kind, size):
        data = bytearray(self.rng.randbytes(size))
        data[:len(MAGIC[kind])] = MAGIC[kind]
        self.files[path] = bytes(data)

    def written(self, path, page_encoding):
        """`path` as the page writes it: raw, or percent-encoded on a fifth of the UTF-8 pages."""
        if page_encoding == "utf-8" and self.rng.random() < 0.2:
            return urllib.parse.quote(path, safe="/?=&.-_~")
        return path

    # --- Pictures ---

    def picture(self, enc):
        """One picture of a page: its HTML, and the pictures and stylesheets it adds."""
        rng = self.rng
        stem, japanese = self.name()
        shown = stem if japanese else None
        r = rng.random()
        w = lambda p: self.written(p, enc)  # noqa: E731
        if r < 0.30:
            kind = rng.choices([".jpg", ".png", ".webp"], [60, 20, 20])[0]
            path = "/img/%s%s" % (stem, kind)
            self.body(path, kind, rng.randint(20000, 90000))
            self.pictures.append(([path], path, shown))
            return '<img src="%s" alt="%s">' % (w(path), stem)
        if r < 0.50:
            paths = ["/img/%s-%d.jpg" % (stem, width) for width in (480, 960, 1920)]
            for size, path in zip((15000, 35000, 80000), paths):
                self.body(path, ".jpg", size + rng.randint(0, 5000))
            self.pictures.append((paths, paths[-1], shown))
            # A space ends a srcset's address: pages write it %20 there.
            c = [w(p).replace(" ", "%20") for p in paths]
            return '<img src="%s" srcset="%s 480w, %s 960w, %s 1920w" sizes="100vw" alt="">' % (w(paths[0]), c[0], c[1], c[2])
        if r < 0.65:
            thumb, medium, full = ("/img/%s/%s.jpg" % (size, stem) for size in ("thumb", "medium", "full"))
            for size, path in zip((12000, 40000, 95000), (thumb, medium, full)):
                self.body(path, ".jpg", size + rng.randint(0, 5000))
            self.pictures.append(([thumb, medium, full], full, shown))
            if rng.random() < 0.5:
                return '<a href="%s" data-full="%s" class="lightbox"><img src="%s" alt=""></a>' % (w(medium), w(full), w(thumb))
            return '<img src="%s" data-zoom-image="%s" alt="">' % (w(medium), w(full))
        if r < 0.75:
            path = "/img/lazy/%s.jpg" % stem
            self.body(path, ".jpg", rng.randint(20000, 90000))
            self.pictures.append(([path], path, shown))
            if rng.random() < 0.5:
                return ('<img class="lazyload" src="data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==" '
                        'data-src="%s" alt="">' % w(path))
            return '<div class="lazy-bg" data-bg="%s"></div>' % w(path)
        if r < 0.85:
            path = "/media/%d" % (100000 + self.serial)
            self.body(path, rng.choice([".jpg", ".png"]), rng.randint(20000, 90000))
            self.pictures.append(([path], path, None))
            return '<img src="%s" alt="">' % path
        if r < 0.90:
            store = "/_next/store/photo-%d.jpg" % self.serial  # WebP or PNG bytes under a .jpg name
            self.body(store, rng.choice([".webp", ".png"]), rng.randint(30000, 90000))
            self.pictures.append(([store], store, None))
            url = "/_next/image?url=%%2Fimages%%2Fphoto-%d.jpg" % self.serial
            return '<img src="%s&amp;w=640&amp;q=75" srcset="%s&amp;w=640&amp;q=75 640w, %s&amp;w=3840&amp;q=75 3840w" alt="">' % (
                url, url, url)
        if rng.random() < 0.6:
            # An album cover whose only file is in a shared stylesheet.
            path = "/covers/%s.jpg" % stem
            self.body(path, ".jpg", rng.randint(30000, 90000))
            self.pictures.append(([path], path, shown))
            sheet = "/css/albums-%d.css" % (self.serial % 6)
            self.sheets.setdefault(sheet, []).append('.cover-%d { background-image: url("%s") }' % (self.serial, path))
            return '<div class="cover cover-%d"></div><link rel="stylesheet" href="%s">' % (self.serial, sheet)
        path = "/bg/%s.webp" % stem
        self.body(path, ".webp", rng.randint(20000, 80000))
        self.pictures.append(([path], path, shown))
        return '<div class="hero" style="background-image: url(\'%s\')"></div>' % w(path)

    def video(self, n, enc):
        rng = self.rng
        stem, japanese = self.name()
        shown = stem if japanese else None
        mp4, webm, poster = "/video/%s.mp4" % stem, "/video/%s.webm" % stem, "/video/%s-poster.jpg" % stem
        r = rng.random()
        w = lambda p: self.written(p, enc)  # noqa: E731
        self.body(mp4, ".mp4", rng.randint(150000, 300000))
        if r < 0.3:
            self.body(poster, ".jpg", rng.randint(20000, 40000))
            self.pictures.append(([poster], poster, shown + "-poster" if shown else None))
            self.videos.append(([mp4], shown))
            return '<video src="%s" poster="%s" controls></video>' % (w(mp4), w(poster)), ""
        if r < 0.5:
            self.body(webm, ".webm", rng.randint(150000, 300000))
            self.videos.append(([webm, mp4], shown))
            return ('<video controls><source src="%s" type="video/webm"><source src="%s" type="video/mp4"></video>'
                    % (w(webm), w(mp4))), ""
        self.videos.append(([mp4], shown))
        if r < 0.65:
            return "", '<meta property="og:video" content="%s"><meta property="og:video:type" content="video/mp4">' % w(mp4)
        if r < 0.8:
            return '<a href="#" class="play" data-video-src="%s">再生</a>' % w(mp4), ""
        player = "/player/%d.html" % n
        self.files[player] = ('<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>'
                              '<video src="%s" controls></video></body></html>' % mp4).encode("utf-8")
        return '<iframe src="%s" width="640" height="360"></iframe>' % player, ""

    # --- Pages ---

    def link(self, frm, to, enc):
        if self.rng.random() < 0.5:
            return self.written(to, enc)
        return self.written(os.path.relpath(to, os.path.dirname(frm)), enc)

    def make_pages(self):
        rng = self.rng
        self.body("/img/logo.png", ".png", 14000)
        self.pictures.append((["/img/logo.png"], "/img/logo.png", None))
        children = {p: [] for p in self.pages}
        for i, page in enumerate(self.pages[1:], 1):
            children[self.pages[rng.randrange(i)]].append(page)  # a tree: every page is reached
        for n, page in enumerate(self.pages):
            enc = "shift_jis" if page.startswith("/old/日記") else "euc-jp" if page.startswith("/old/euc/") else "utf-8"
            body = ['<header><img src="/img/logo.png" alt="ロゴ"></header><article>']
            for _ in range(rng.randint(2, 6)):
                body.append(self.picture(enc))
            head_extra = []
            if rng.random() < 0.08:
                html, meta = self.video(n, enc)
                body.append(html)
                head_extra.append(meta)
            # og:image and friends name the page's first picture at its largest.
            first = next((big for files, big, _ in reversed(self.pictures[-6:]) if big and not big.startswith("/_next")), None)
            if first and rng.random() < 0.7:
                head_extra.append('<meta property="og:image" content="http://127.0.0.1:%d%s">'
                                  % (self.port, urllib.parse.quote(first)))
                if rng.random() < 0.57:
                    head_extra.append('<meta name="twitter:image" content="%s">' % self.written(first, enc))
            if rng.random() < 0.25:
                path = "/img/ld/%d.jpg" % n
                self.body(path, ".jpg", rng.randint(30000, 80000))
                self.pictures.append(([path], path, None))
                head_extra.append('<script type="application/ld+json">%s</script>' % json.dumps(
                    {"@context": "https://schema.org", "@type": "BlogPosting", "image": [path]}))
            others = children[page] + rng.sample(self.pages, rng.randint(1, 3))
            body.append("</article><nav>" + " ".join(
                '<a href="%s">%s</a>' % (self.link(page, to, enc), "次へ") for to in others) + "</nav>")
            if n + 1 < len(self.pages) and rng.random() < 0.3:
                head_extra.append('<link rel="next" href="%s">' % self.written(self.pages[n + 1], enc))
            bare = enc == "utf-8" and page.startswith("/posts/") and rng.random() < 0.4  # nothing but its bytes
            charset = "" if bare else '<meta charset="%s">' % (
                "Shift_JIS" if enc == "shift_jis" else "EUC-JP" if enc == "euc-jp" else "utf-8")
            html = ('<!DOCTYPE html><html lang="ja"><head>%s<title>写真日記 %d</title>'
                    '<link rel="stylesheet" href="/css/site.css">%s</head><body>%s</body></html>\r\n'
                    % (charset, n, "".join(head_extra), "".join(body)))
            self.files[page] = html.encode("cp932" if enc == "shift_jis" else enc)
        self.files["/css/site.css"] = b"body { font-family: sans-serif }\n.hero { background-position: center }\n"
        for sheet, rules in self.sheets.items():
            # As Sass writes a stylesheet that holds other letters than ASCII.
            self.files[sheet] = ('@charset "UTF-8";\n' + "\n".join(rules)).encode("utf-8")

    def write(self, folder):
        for path, data in self.files.items():
            full = os.path.join(folder, path.lstrip("/"))
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data)


def kept_files(folder):
    """The digest of every file under `folder`, with the name it is kept under."""
    kept = {}
    for dirpath, _, names in os.walk(folder):
        for name in names:
            with open(os.path.join(dirpath, name), "rb") as f:
                kept.setdefault(hashlib.sha256(f.read()).digest(), []).append(name)
    return kept


def tally(site, kept):
    digest = {path: hashlib.sha256(data).digest() for path, data in site.files.items()}
    pictures = sum(1 for files, _, _ in site.pictures if any(digest[p] in kept for p in files))
    largest = sum(1 for _, big, _ in site.pictures if digest[big] in kept)
    videos = sum(1 for files, _ in site.videos if any(digest[p] in kept for p in files))
    # Files kept whose picture or video has a Japanese name: is it readable in the name on disk?
    named = readable = 0
    for files, shown in [(f, s) for f, _, s in site.pictures] + site.videos:
        if not shown:
            continue
        for path in files:
            for kept_name in kept.get(digest[path], []):
                named += 1
                readable += unicodedata.normalize("NFC", shown) in unicodedata.normalize("NFC", kept_name)
    return pictures, largest, videos, named, readable


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=300)
    parser.add_argument("--port", type=int, default=18091)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="harvalo-japanese-web-")
    site = Site(args.pages, args.port, args.seed)
    site.write(os.path.join(work, "site"))
    extra = os.path.join(work, "server.conf")
    with open(extra, "w") as f:
        f.write(SERVER_CONF)
    log = bench_site.serve(os.path.join(work, "site"), args.port, os.path.join(work, "nginx"), gzip=True, extra=extra)
    env = bench_site.client_environment()
    start = "http://127.0.0.1:%d/index.html" % args.port
    accept = ",".join("*" + s for s in PEER_SUFFIXES)
    japanese = sum(1 for _, _, shown in site.pictures if shown)
    print("site: %d pages, %d pictures (%d files, %d with Japanese names), %d videos" % (
        len(site.pages), len(site.pictures), sum(len(p) for p, _, _ in site.pictures), japanese, len(site.videos)))
    clients = [("Harvalo, box ticked", True, None), ("Harvalo, box off", False, None)]
    peers = {
        "wget -r -p": ["wget", "-q", "-r", "-l", "inf", "-p", "-e", "robots=off", "-A", accept, "-P", "{out}", start],
        "wget2 -r": ["wget2", "-q", "-r", "-l", "0", "-p", "--robots=off", "-A", accept, "-P", "{out}", start],
        # Without HTTrack's own limits on the rate (25 kB/s and 10 connections a second by default),
        # and without its wait for each file's type before the next (a second each here).
        "HTTrack": ["httrack", start, "-O", "{out}", "-q", "-s0", "-c8", "-r99", "-%v0", "--disable-security-limits",
                    "-A1000000000", "-%c1000", "-%N0", "-*"] +
                   ["+127.0.0.1:%d/*%s" % (args.port, s) for s in PEER_SUFFIXES] + ["+127.0.0.1:%d/*/" % args.port],
    }
    for name, command in peers.items():
        if shutil.which(command[0]):
            clients.append((name, None, command))
        else:
            print("%s: not installed (apt-get install %s), left out" % (name, command[0]))
    try:
        for name, todays, command in clients:
            out = os.path.join(work, "out-%d" % len(os.listdir(work)))
            os.makedirs(out)
            if command is None:
                program = bench_site.fresh_crawler(out, args.build, start, todays_kinds=todays)
                run, cwd, kept = [os.path.join(program, "Harvalo")], program, os.path.join(out, "downloads")
            else:
                run, cwd, kept = [c.replace("{out}", out) for c in command], out, out
            before = len(open(log).read().splitlines())
            began = time.monotonic()
            subprocess.run(run, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=1800)
            seconds = time.monotonic() - began
            time.sleep(0.2)
            asked = bench_site.logged_requests(log, before)
            media = [urllib.parse.unquote(a) for a in asked
                     if a.lower().split("?")[0].endswith(MEDIA_SUFFIXES) or a.startswith(("/media/", "/_next/"))]
            again = len(media) - len(set(media))
            pictures, largest, videos, named, readable = tally(site, kept_files(kept))
            print("%-20s pictures %3d of %d, at the largest %3d, videos %2d of %d, %5d requests, "
                  "%3d media asked again, Japanese names readable %3d of %3d, %.1f s" % (
                      name, pictures, len(site.pictures), largest, videos, len(site.videos), len(asked), again,
                      readable, named, seconds))
    finally:
        bench_site.stop(args.port, os.path.join(work, "nginx"))
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
