#!/usr/bin/env python3
"""Big pages: an index on 127.0.0.1 (nginx, keep-alive) linking 20 pages of 30 MB, crawled by the
real Harvalo with one transfer at a time and with several in flight. For each mode it prints the
peak memory of the process, the requests for the big pages and how many of them fetched a page
that had been fetched before, the bytes the server sent, and the wall time. With several in
flight the pages fetched ahead hold at most 64 MiB besides the page in hand: the peak should stay
within one at a time's plus that bound and a few MiB, and no page should be fetched twice.

usage: big_pages_bench.py [--pages 20] [--mb 30] [--port 18082] [--build build]
"""
import argparse
import collections
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, HERE)
import harvalo_files  # noqa: E402

import bench_site  # noqa: E402


def make_site(site, pages, mb):
    os.makedirs(site)
    big = os.path.join(site, "big.html")
    with open(big, "wb") as f:
        f.write(b"<html><body>" + b"b" * (mb * 1_000_000) + b"</body></html>\r\n")
    for i in range(pages):
        os.link(big, os.path.join(site, "p%d.html" % i))  # one file's bytes under every name
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("".join('<a href="p%d.html">%d</a>\r\n' % (i, i) for i in range(pages)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=20)
    parser.add_argument("--mb", type=int, default=30)
    parser.add_argument("--port", type=int, default=18082)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="harvalo-big-pages-")
    try:
        site = os.path.join(work, "site")
        make_site(site, args.pages, args.mb)
        log = bench_site.serve(site, args.port, os.path.join(work, "nginx"))
        base = "http://127.0.0.1:%d" % args.port
        print("%-14s %12s %14s %14s %10s %8s" % ("mode", "peak MiB", "page requests", "fetched again", "sent MB",
                                                  "wall s"))
        for one in (True, False):
            program = bench_site.fresh_crawler(work, args.build, base + "/index.html")
            harvalo_files.write_settings(program, os.path.join(work, "downloads"), 10)
            before = sum(1 for _ in open(log))
            command = [os.path.join(program, "Harvalo")] + (["--one-at-a-time"] if one else [])
            r = bench_site.measure(command, program, bench_site.client_environment(), log)
            if r["status"] != 0:
                sys.exit("big_pages_bench.py: Harvalo ended with status %d" % r["status"])
            lines = [line.rstrip("\n").split("\t") for line in list(open(log))[before:]]
            pages = [fields for fields in lines if fields[6].startswith("/p")]
            again = sum(n - 1 for n in collections.Counter(fields[6] for fields in pages).values())
            sent = sum(int(fields[2]) for fields in lines) / 1e6
            print("%-14s %12.0f %14d %14d %10.0f %8.1f" % ("one at a time" if one else "several", r["rss_mb"],
                                                          len(pages), again, sent, r["wall"]), flush=True)
    finally:
        bench_site.stop(args.port, os.path.join(work, "nginx"))
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
