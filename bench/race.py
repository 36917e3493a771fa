#!/usr/bin/env python3
"""The race against wget: one generated local site (bench/site/make_site.py), served by nginx on
127.0.0.1 with keep-alive, crawled pair by pair by Harvalo (from index.html, following the links it
finds) and by `wget -r -l inf` (one connection). For each run it prints the HTTP requests per
second as the server's access log counts them (every page fetch and every download is one, from
the client's first request to its last), the wall time, the client's CPU per request and its peak memory, and the ratio of the two.

usage: race.py [--pages 2000] [--port 18080] [--pairs 3] [--build build]
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import bench_site  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=2000)
    parser.add_argument("--port", type=int, default=18080)
    parser.add_argument("--pairs", type=int, default=3)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    if not shutil.which("wget"):
        sys.exit("race.py: wget is not installed (apt-get install wget)")

    work = tempfile.mkdtemp(prefix="harvalo-race-")
    site = os.path.join(work, "site")
    state = os.path.join(work, "nginx")
    bench_site.generate(site, args.pages, args.port)
    log = bench_site.serve(site, args.port, state)
    client_env = bench_site.client_environment()
    base = "http://127.0.0.1:%d" % args.port
    results = []
    try:
        for pair in range(1, args.pairs + 1):
            program = bench_site.fresh_crawler(work, args.build, base + "/index.html")
            mirror = os.path.join(work, "wget")
            shutil.rmtree(mirror, ignore_errors=True)
            h = bench_site.measure([os.path.join(program, "Harvalo")], program, client_env, log)
            w = bench_site.measure(["wget", "-q", "-r", "-l", "inf", "-P", mirror, base + "/index.html"], work, client_env, log)
            results.append((h, w))
            for name, r in (("Harvalo", h), ("wget", w)):
                print("pair %d %-7s: %6d requests in %6.2f s = %7.0f requests/s (run %.2f s), CPU %.3f ms per "
                      "request, peak memory %5.1f MB (exit %d)" % (pair, name, r["requests"], r["span"], r["rate"],
                                                                   r["wall"], r["cpu_ms"], r["rss_mb"], r["status"]))
            print("pair %d ratio Harvalo / wget: %.2f" % (pair, h["rate"] / w["rate"]))
    finally:
        bench_site.stop(args.port, state)
        shutil.rmtree(work, ignore_errors=True)
    ratios = [h["rate"] / w["rate"] for h, w in results]
    print("median: Harvalo %.0f requests/s, wget %.0f requests/s, ratio %.2f" % (
        statistics.median(h["rate"] for h, _ in results), statistics.median(w["rate"] for _, w in results),
        statistics.median(ratios)))


if __name__ == "__main__":
    main()
