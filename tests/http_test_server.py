#!/usr/bin/env python3
"""An HTTP server on 127.0.0.1 for the tests: static files from a folder, and misbehaving
addresses under /_/. Prints its port on the first line of standard output, then serves until it
is killed. A file that has a NAME.gz beside it is sent as that, compressed, to a client that accepts gzip.
A request for a file with "Range: bytes=FIRST-LAST" gets those bytes (206, with their Content-Range),
unless its query holds "whole": then the whole file (200), as a server that keeps no ranges.
Every request line is appended to the log file (one path per line) when one is given,
and to LOGFILE.times with the time it came (seconds of the machine's monotonic clock, a blank,
the path).
With --tls it speaks HTTPS with the certificate chain and key given; a client that refuses the
certificate never gets as far as a request, so nothing is logged for it.

With --random-delay-ms N every answer waits a random 0 to N milliseconds first (the same
sequence for the same --seed), so that answers to transfers in flight together come back in a
scrambled order.

usage: http_test_server.py ROOT [LOGFILE] [--tls CERTFILE KEYFILE] [--random-delay-ms N [--seed S]]
"""
import http.server
import os
import random
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time
import urllib.parse
import zlib

args = sys.argv[1:]
DELAY_MS = 0
if "--random-delay-ms" in args:
    at = args.index("--random-delay-ms")
    DELAY_MS = int(args[at + 1])
    del args[at:at + 2]
SEED = 1
if "--seed" in args:
    at = args.index("--seed")
    SEED = int(args[at + 1])
    del args[at:at + 2]
TLS = None
if "--tls" in args:
    at = args.index("--tls")
    TLS = (args[at + 1], args[at + 2])
    del args[at:at + 3]
ROOT = os.path.abspath(args[0])
LOG = args[1] if len(args) > 1 and args[1] else None
log_lock = threading.Lock()
delays = random.Random(SEED)
# /_/counted: the answers in progress at once and the most there were, by tag.
counted_lock = threading.Lock()
counted_now = {}
counted_most = {}
# /_/busy: the paths asked once already.
busy_seen = set()
# /_/bomb: the compressed bodies made so far, by size.
bombs = {}


def pattern(size):
    """The body of the compressed answers: "harvalo " again and again, cut to `size` bytes."""
    return (b"harvalo " * (size // 8 + 1))[:size]


def compressed(body, coding):
    """`body` in a content coding: gzip, deflate (a zlib stream) or raw-deflate (the raw stream
    that some servers send for deflate)."""
    if coding == "gzip":
        c = zlib.compressobj(6, zlib.DEFLATED, 31)
    elif coding == "raw-deflate":
        c = zlib.compressobj(6, zlib.DEFLATED, -15)
    else:
        c = zlib.compressobj(6, zlib.DEFLATED, 15)
    return c.compress(body) + c.flush()


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=ROOT, **kwargs)

    def log_message(self, *args):
        pass

    def record(self):
        if LOG:
            came = time.monotonic()
            with log_lock:
                with open(LOG, "a", encoding="utf-8", errors="surrogateescape") as f:
                    f.write(self.path + "\n")
                with open(LOG + ".times", "a", encoding="utf-8", errors="surrogateescape") as f:
                    f.write("%.3f %s\n" % (came, self.path))

    def send_body(self, body, status=200, content_type="text/html"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record()
        if DELAY_MS:
            with log_lock:
                delay = delays.uniform(0, DELAY_MS / 1000)
            time.sleep(delay)
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        arg = lambda name, default: query.get(name, [default])[0]
        path = url.path
        if not path.startswith("/_/"):
            # A file kept compressed beside it (NAME.gz) goes to a client that accepts gzip, as
            # servers send pre-compressed pages.
            accepted = [c.strip().split(";")[0] for c in self.headers.get("Accept-Encoding", "").split(",")]
            plain = self.translate_path(self.path)
            if "gzip" in accepted and os.path.isfile(plain) and os.path.isfile(plain + ".gz"):
                with open(plain + ".gz", "rb") as f:
                    body = f.read()
                self.send_response(200)
                self.send_header("Content-Type", self.guess_type(plain))
                self.send_header("Content-Encoding", "gzip")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return None
            asked = self.headers.get("Range", "")
            if asked.startswith("bytes=") and os.path.isfile(plain) and "whole" not in url.query:
                first, _, last = asked[6:].partition("-")
                with open(plain, "rb") as f:
                    data = f.read()
                first = int(first)
                last = min(int(last) if last else len(data) - 1, len(data) - 1)
                if first >= len(data) or last < first:
                    self.send_response(416)
                    self.send_header("Content-Range", "bytes */%d" % len(data))
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return None
                body = data[first:last + 1]
                self.send_response(206)
                self.send_header("Content-Type", self.guess_type(plain))
                self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, len(data)))
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return None
            return super().do_GET()
        name = path[3:]
        if name == "headers":
            lines = "".join("%s: %s\n" % (k, v) for k, v in self.headers.items())
            self.send_body(lines.encode("latin-1"), content_type="text/plain")
        elif name.startswith("status/"):
            # /_/status/CODE/SIZE/NAME: an error page of SIZE bytes with that status, for a link
            # whose path ends in a file's name.
            parts = name.split("/")
            code, size = int(parts[1]), int(parts[2])
            page = b"<!DOCTYPE html><html><body><h1>%d</h1>" % code
            self.send_body((page + b" " * size)[:size], status=code)
        elif name == "status":
            # An answer of that status; its body repeated to `size` bytes when a size is given. A
            # status that has no body (204, 304) gets none.
            code = int(arg("code", "404"))
            body = arg("body", "error page").encode()
            size = arg("size", None)
            if size is not None:
                body = (body * (int(size) // len(body) + 1))[:int(size)]
            if code in (204, 304):
                self.send_response(code)
                self.end_headers()
            else:
                self.send_response(code)
                if arg("retry", None) is not None:
                    self.send_header("Retry-After", arg("retry", ""))
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
        elif name.startswith("busy/"):
            # /_/busy/SECONDS/NAME: the first request of this path is answered 429 ("too many
            # requests") with Retry-After: SECONDS (none when SECONDS is "-"), a 503 with
            # ?code=503; every later one with the file NAME of the root.
            parts = name.split("/", 2)
            with counted_lock:
                first = self.path not in busy_seen
                busy_seen.add(self.path)
            if first:
                body = b"busy, come back later"
                self.send_response(int(arg("code", "429")))
                if parts[1] != "-":
                    self.send_header("Retry-After", parts[1])
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
            else:
                with open(os.path.join(ROOT, parts[2]), "rb") as f:
                    self.send_body(f.read(), content_type="application/octet-stream")
        elif name == "redirect":
            self.send_response(int(arg("code", "302")))
            self.send_header("Location", arg("to", "/"))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif name == "redirect-stall":
            # A redirect whose body starts and then stalls.
            self.send_response(302)
            self.send_header("Location", "/_/stall")
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"moved" * 10)
            self.wfile.flush()
            time.sleep(float(arg("seconds", "600")))
        elif name == "loop":
            self.send_response(302)
            self.send_header("Location", "/_/loop?n=%d" % (int(arg("n", "0")) + 1))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif name == "never":
            time.sleep(float(arg("seconds", "600")))
        elif name == "stall":
            # Headers and part of the body, then nothing.
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"<a href=\"stalled.html\">" + b"x" * 1000)
            self.wfile.flush()
            time.sleep(float(arg("seconds", "600")))
        elif name == "slow":
            # The body in pieces with pauses between them, the first after `first` seconds.
            pieces = int(arg("pieces", "5"))
            pause = float(arg("pause", "0.2"))
            piece = b"s" * int(arg("size", "100"))
            self.send_response(200)
            self.send_header("Content-Length", str(len(piece) * pieces))
            self.end_headers()
            self.wfile.flush()
            time.sleep(float(arg("first", "0")))
            for _ in range(pieces):
                self.wfile.write(piece)
                self.wfile.flush()
                time.sleep(pause)
        elif name == "counted":
            # Like slow, counting the answers of one tag in progress at once; /_/most?tag=T
            # answers the most there were.
            tag = arg("tag", "")
            with counted_lock:
                counted_now[tag] = counted_now.get(tag, 0) + 1
                counted_most[tag] = max(counted_most.get(tag, 0), counted_now[tag])
            pieces = max(1, int(arg("pieces", "5")))
            pause = float(arg("pause", "0.2"))
            piece = b"c" * int(arg("size", "100"))
            try:
                self.send_response(200)
                self.send_header("Content-Length", str(len(piece) * pieces))
                self.end_headers()
                for _ in range(pieces - 1):
                    self.wfile.write(piece)
                    self.wfile.flush()
                    time.sleep(pause)
            finally:
                # Out of the count before the last piece: the client may start its next transfer
                # as soon as that piece arrives.
                with counted_lock:
                    counted_now[tag] -= 1
            self.wfile.write(piece)
        elif name == "most":
            with counted_lock:
                most = counted_most.get(arg("tag", ""), 0)
            self.send_body(str(most).encode(), content_type="text/plain")
        elif name == "trickle":
            # A body of n bytes, one byte every `every` seconds: never a stall, always too slow.
            n = int(arg("n", "20000"))
            every = float(arg("every", "1"))
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            try:
                for _ in range(n):
                    self.wfile.write(b"t")
                    self.wfile.flush()
                    time.sleep(every)
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif name == "endless":
            self.send_response(200)
            self.send_header("Content-Type", "video/mpeg")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            chunk = b"e" * 65536
            frame = b"%x\r\n" % len(chunk) + chunk + b"\r\n"
            try:
                while True:
                    self.wfile.write(frame)
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif name == "reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
        elif name == "garbage":
            self.wfile.write(b"\x00\xffthis is not HTTP at all\r\n\r\n" * 10)
            self.wfile.flush()
            self.close_connection = True
        elif name == "compressed":
            # /_/compressed?coding=gzip|deflate|raw-deflate&size=N: pattern(N) in that coding,
            # whatever the request accepts, as text/html in UTF-8; with &broken=1 its stream goes
            # wrong after its first bytes, with &cut=1 it ends early.
            coding = arg("coding", "gzip")
            body = compressed(pattern(int(arg("size", "1000"))), coding)
            if arg("broken", None):
                body = body[:20] + bytes(range(256)) * 4
            if arg("cut", None):
                body = body[:len(body) // 2]
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Encoding", "deflate" if coding == "raw-deflate" else coding)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif name == "bomb":
            # /_/bomb?mb=N: N MiB of zeros in gzip, a body of a few hundred kilobytes.
            mb = int(arg("mb", "256"))
            with counted_lock:
                if mb not in bombs:
                    bombs[mb] = compressed(bytes(mb << 20), "gzip")
                body = bombs[mb]
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                self.wfile.write(body)
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif name == "bytes":
            # A body of exactly n bytes of one value.
            n = int(arg("n", "0"))
            self.send_body(bytes([int(arg("byte", "120"))]) * n, content_type="application/octet-stream")
        else:
            self.send_body(b"no such test address", status=404)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    tls_context = None

    def get_request(self):
        connection, address = super().get_request()
        if self.tls_context is not None:
            # The handshake runs in the request's own thread, at its first read, so a client that
            # refuses the certificate or never speaks cannot hold the server.
            connection = self.tls_context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False)
        return connection, address

    def handle_error(self, request, client_address):
        if isinstance(sys.exc_info()[1], (ssl.SSLError, ConnectionError)):
            return  # a refused certificate or a client gone away: expected in the tests
        super().handle_error(request, client_address)


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if TLS:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(TLS[0], TLS[1])
        server.tls_context = context
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
