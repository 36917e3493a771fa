#!/usr/bin/env python3
"""Writes the demo's sample website into demo/site (run once; the result is kept in the repository).

Every link on it stays on the site: the demo never reaches beyond 127.0.0.1. It has pages in
two folders (one page in cp932), quoted and unquoted links, images and videos above and below the
demo's size floor of 10 kB, and files the crawler discards (.gif, .zip, .pdf, .mp3)."""
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SITE = os.path.join(HERE, "site")
rng = random.Random(2004)


def png(width, height, noisy):
    """A valid PNG: a colour gradient, with noise when `noisy` (which makes it large)."""
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            n = rng.randrange(64) if noisy else 0
            row += bytes(((x * 255 // width + n) % 256, (y * 255 // height + n) % 256, (128 + n) % 256))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def sample(magic, size):
    return magic + bytes(rng.randrange(256) for _ in range(size - len(magic)))


def write(path, data):
    full = os.path.join(SITE, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.replace("\n", "\r\n").encode("ascii"))


def main():
    write("index.html", """<html><head><title>Harvalo demo site</title></head><body>
<h1>Sample collection</h1>
<p><a href="gallery/photos.html">Photographs</a> | <a href='gallery/movies.htm'>Movies</a> |
<a href=nihongo.html>(an unquoted link: it loses its first character)</a> | <a href="nihongo.html">Japanese page</a></p>
<p><a href="images/sunrise.png"><img src="images/sunrise.png"></a> <a href="images/icon.png">icon (below the size floor)</a>
<a href="images/sunrise.png">sunrise again (one of the four latest images: passed over)</a></p>
<p>Not collected: <a href="files/animation.gif">animation</a> <a href="files/archive.zip">archive</a>
<a href="files/leaflet.pdf">leaflet</a> <a href="files/jingle.mp3">jingle</a></p>
<p><a href="#top">top</a> <a href="mailto:curator@demo.invalid">write to us</a></p>
</body></html>
""")
    write("gallery/photos.html", """<html><body><h1>Photographs</h1>
<a href="../images/sunrise.png">sunrise (another address text for the same file: fetched again)</a>
<a href="../images/harbour.png">harbour</a> <a href="../images/forest.png">forest</a>
<a href="../images/thumb.png">thumbnail (below the size floor)</a>
<a href="/gallery/movies.htm">movies (a leading / is appended to the page's folder)</a>
<a href="index.html">index (joined to this folder: a page that is not there)</a>
</body></html>
""")
    write("gallery/movies.htm", """<html><body><h1>Movies</h1>
<a href="../videos/waves.mpg">waves</a> <a href="../videos/city.avi">city</a>
<a href="../videos/blink.mov">blink (below the size floor)</a>
<a href="photos.html?sort=new">photos, sorted (the query is cut after .html)</a>
</body></html>
""")
    page = ("<html><head><meta charset=\"shift_jis\"><title>日本語のページ</title></head><body>\r\n"
            "<h1>写真と動画</h1>\r\n<a href=\"images/sakura.png\">桜の写真</a>\r\n"
            "<a href=\"gallery/photos.html\">写真の一覧へ</a>\r\n</body></html>\r\n")
    with open(os.path.join(SITE, "nihongo.html"), "wb") as f:
        f.write(page.encode("cp932"))
    write("images/sunrise.png", png(160, 120, True))
    write("images/harbour.png", png(140, 100, True))
    write("images/forest.png", png(120, 90, True))
    write("images/sakura.png", png(100, 80, True))
    write("images/thumb.png", png(40, 30, False))
    write("images/icon.png", png(16, 16, False))
    write("videos/waves.mpg", sample(b"\x00\x00\x01\xba", 48000))
    write("videos/city.avi", sample(b"RIFF\x00\x00\x00\x00AVI ", 36000))
    write("videos/blink.mov", sample(b"\x00\x00\x00\x14ftypqt  ", 3000))
    write("files/animation.gif", sample(b"GIF89a", 20000))
    write("files/archive.zip", sample(b"PK\x03\x04", 20000))
    write("files/leaflet.pdf", sample(b"%PDF-1.4\n", 20000))
    write("files/jingle.mp3", sample(b"ID3", 20000))


if __name__ == "__main__":
    main()
