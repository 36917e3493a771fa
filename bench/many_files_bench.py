#!/usr/bin/env python3
"""A page of many files: one page on 127.0.0.1 (nginx, keep-alive) that links N images of 100 kB,
crawled by the real Harvalo with one transfer at a time and with several in flight. For N = 2500,
5000 and 10000 it prints each mode's wall time and CPU time (user and system), and the CPU per link,
which stays flat when the work per link does not grow with the page. The size floor (150 kB)
deletes each file as soon as it is saved, so the run takes no room on the disk.

usage: many_files_bench.py [--links 2500,5000,10000] [--port 18081] [--build build]
"""
import argparse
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


def make_site(site, links):
    os.makedirs(os.path.join(site, "m"))
    one = os.path.join(site, "one.jpg")
    with open(one, "wb") as f:
        f.write(b"j" * 100_000)
    lines = []
    for i in range(links):
        os.link(one, os.path.join(site, "m", "%d.jpg" % i))  # one file's bytes under every name
        lines.append('<a href="m/%d.jpg">%d</a>\r\n' % (i, i))
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write("".join(lines))


def crawl(work, build, base, log, one_at_a_time):
    program = bench_site.fresh_crawler(work, build, base + "/index.html")
    harvalo_files.write_settings(program, os.path.join(work, "downloads"), 150)
    command = [os.path.join(program, "Harvalo")] + (["--one-at-a-time"] if one_at_a_time else [])
    result = bench_site.measure(command, program, bench_site.client_environment(), log)
    if result["status"] != 0:
        sys.exit("many_files_bench.py: Harvalo ended with status %d" % result["status"])
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--links", default="2500,5000,10000")
    parser.add_argument("--port", type=int, default=18081)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    print("%7s  %-13s %8s %8s %12s %9s" % ("links", "mode", "wall s", "cpu s", "cpu ms/link", "requests"))
    for links in [int(n) for n in args.links.split(",")]:
        work = tempfile.mkdtemp(prefix="harvalo-many-")
        try:
            site = os.path.join(work, "site")
            make_site(site, links)
            log = bench_site.serve(site, args.port, os.path.join(work, "nginx"))
            base = "http://127.0.0.1:%d" % args.port
            for one in (True, False):
                r = crawl(work, args.build, base, log, one)
                cpu = r["cpu_ms"] * r["requests"] / 1000
                print("%7d  %-13s %8.1f %8.2f %12.3f %9d" % (links, "one at a time" if one else "several", r["wall"],
                                                            cpu, cpu * 1000 / links, r["requests"]), flush=True)
        finally:
            bench_site.stop(args.port, os.path.join(work, "nginx"))
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
