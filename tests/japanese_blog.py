#!/usr/bin/env python3
"""A small photo blog written as Japanese blogs are written today, for the end-to-end crawls of
today's web (tests/site_crawl_test.cpp on Linux, tests/windows/windows_e2e.py with Harvalo.exe):
pages and file names in Japanese, a UTF-8 index also kept compressed (the tests' server sends
index.html.gz to a client that accepts gzip), a diary page in Shift_JIS, a stylesheet that imports
another (a background, an image-set), og:image, JSON-LD, a thumbnail in a link to a middle size
with the full size named by data-full on its figure, a picture at an address of no kind, a
framework's image address, a srcset, an og:video, a player's page in an <iframe>, posters, a name
with a space.

usage: japanese_blog.py SITE        writes the site into the folder SITE
The names kept with today's web chosen, each after its "-120-" (127.0.0.1), are KEPT_TAILS; the
pages filed are FILED_PATHS; the paths never asked for are NEVER_ASKED; ASKED_ONCE are asked once.
"""
import gzip
import os
import sys

# PNG, JPEG, WebP, MP4 and WebM bytes as the crawl's table of kinds knows them, padded to a size
# (every file above a floor of 8 kB).
SIGNATURES = {
    ".png": (b"\x89PNG\r\n\x1a\n", None), ".jpg": (b"\xff\xd8\xff", None), ".webp": (b"RIFF", (8, b"WEBP")),
    ".mp4": (b"\x00\x00\x00\x18ftypisom", None), ".webm": (b"\x1a\x45\xdf\xa3", None),
}


def media(kind, size, fill):
    first, second = SIGNATURES[kind]
    body = bytearray(fill * size)
    body[0:len(first)] = first
    end = len(first)
    if second:
        body[second[0]:second[0] + len(second[1])] = second[1]
        end = second[0] + len(second[1])
    body[end] = 0
    return bytes(body)


INDEX = """<!DOCTYPE html><html lang="ja"><head><meta charset="utf-8"><title>写真日記</title>
<link rel="stylesheet" href="/css/site.css"><link rel="icon" href="/favicon.ico">
<meta property="og:image" content="/og/表紙.jpg">
<script type="application/ld+json">{"@context":"https://schema.org","@type":"BlogPosting","image":["/ld/看板.jpg"],"thumbnailUrl":"/ld/小.jpg"}</script>
</head><body>
<a href="/日記/一.html">日記</a> <a href="/2024/05/01/旅.html">旅</a>
<figure data-full="/写真/大/紅葉.jpg"><a href="/写真/中/紅葉.jpg"><img src="/写真/小/紅葉.jpg" alt="紅葉"></a></figure>
<img src="/media/12345" alt="">
<div class="cover" style="background-image:url('/bg/空 色.webp')"></div>
<img src="/_next/image?url=%2Fimages%2F猫.jpg&amp;w=1600&amp;q=75" alt="猫">
</body></html>
"""

DIARY = """<html><head><meta http-equiv="Content-Type" content="text/html; charset=Shift_JIS">
<link rel="stylesheet" href="/css/site.css"></head><body>
<img src="富士山.png" alt="富士山"><a href="/検索?q=富士">検索</a>
<iframe src="/player/1.html"></iframe>
</body></html>
"""

TRIP = """<!DOCTYPE html><html><head><meta charset="utf-8">
<meta property="og:video" content="/v/旅.mp4"><meta property="og:video:type" content="video/mp4"></head><body>
<img srcset="/写真/旅-640.jpg 640w, /写真/旅-1280.jpg 1280w" src="/写真/旅-640.jpg">
<video poster="/v/旅.jpg" controls><source src="/v/旅.webm" type="video/webm"></video>
</body></html>
"""

PLAYER = """<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<video src="/v/動画 1.mp4" poster="/v/ポスター.jpg"></video></body></html>
"""

STYLES = {
    "css/site.css": '@import url("parts.css");\n.cover { color: #333 }\n'
                    '.hero { background: url(../covers/夏.jpg) no-repeat }\n'
                    '@font-face { font-family: x; src: url(/fonts/x.woff2) }\n',
    "css/parts.css": '.badge { background-image: image-set("/badges/星.png" 1x, "/badges/星@2x.png" 2x) }\n',
}

FILES = {
    "og/表紙.jpg": (".jpg", 9100, b"o"), "ld/看板.jpg": (".jpg", 9200, b"k"), "ld/小.jpg": (".jpg", 9050, b"s"),
    "写真/大/紅葉.jpg": (".jpg", 9300, b"L"), "写真/中/紅葉.jpg": (".jpg", 9250, b"M"),
    "写真/小/紅葉.jpg": (".jpg", 9150, b"S"), "media/12345": (".png", 9400, b"n"), "bg/空 色.webp": (".webp", 9500, b"b"),
    "_next/image": (".png", 9600, b"x"), "covers/夏.jpg": (".jpg", 9700, b"c"), "badges/星.png": (".png", 9050, b"1"),
    "badges/星@2x.png": (".png", 9800, b"2"), "日記/富士山.png": (".png", 9900, b"f"),
    "写真/旅-640.jpg": (".jpg", 9060, b"t"), "写真/旅-1280.jpg": (".jpg", 10000, b"T"), "v/旅.mp4": (".mp4", 11000, b"v"),
    "v/旅.jpg": (".jpg", 10100, b"p"), "v/旅.webm": (".webm", 11100, b"w"), "v/動画 1.mp4": (".mp4", 11200, b"d"),
    "v/ポスター.jpg": (".jpg", 10200, b"q"), "fonts/x.woff2": (".png", 9000, b"F"),
}

KEPT_TAILS = sorted(["表紙.jpg", "看板.jpg", "紅葉.jpg", "12345.png", "空 色.webp", "猫.png", "夏.jpg", "星@2x.png",
                     "富士山.png", "旅-1280.jpg", "旅.mp4", "旅.jpg", "旅.webm", "動画 1.mp4", "ポスター.jpg"])
FILED_PATHS = ["/%E6%97%A5%E8%A8%98/%E4%B8%80.html", "/2024/05/01/%E6%97%85.html",
               "/%E6%A4%9C%E7%B4%A2?q=%95x%8Em", "/player/1.html"]
ASKED_ONCE = ["/css/site.css", "/css/parts.css"]
NEVER_ASKED = ["/%E5%86%99%E7%9C%9F/%E4%B8%AD/%E7%B4%85%E8%91%89.jpg",
               "/%E5%86%99%E7%9C%9F/%E5%B0%8F/%E7%B4%85%E8%91%89.jpg", "/%E5%86%99%E7%9C%9F/%E6%97%85-640.jpg",
               "/ld/%E5%B0%8F.jpg", "/fonts/x.woff2", "/favicon.ico"]


def write(site):
    def put(name, data):
        path = os.path.join(site, *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    put("index.html", INDEX.encode("utf-8"))
    put("index.html.gz", gzip.compress(INDEX.encode("utf-8"), mtime=0))
    put("日記/一.html", DIARY.encode("cp932"))
    put("2024/05/01/旅.html", TRIP.encode("utf-8"))
    put("player/1.html", PLAYER.encode("utf-8"))
    for name, text in STYLES.items():
        put(name, text.encode("utf-8"))
    for name, (kind, size, fill) in FILES.items():
        put(name, media(kind, size, fill))
    put("favicon.ico", b"\x00\x00\x01\x00" + b"\x00" * 9000)


if __name__ == "__main__":
    write(sys.argv[1])
