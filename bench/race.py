#!/usr/bin/env python3
"""The race against wget: one generated local site (bench/site/make_site.py), served by nginx on
127.0.0.1 with keep-alive, crawled round by round by Harvalo (from index.html, following the links
it finds), by `wget -r -l inf` (one connection) and, with --wget2-threads N, by `wget2 -r -l inf
--max-threads=N` (`apt-get install wget2`). For each run it prints the HTTP requests per second as
the server's access log counts them (every page fetch and every download is one, from the client's
first request to its last), the wall time, the client's CPU per request and its peak memory, and
the ratios; then the medians of the rounds.

usage: race.py [--pages 2000] [--port 18080] [--pairs 3] [--wget2-threads 0] [--build build]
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
    parser.add_argument("--wget2-threads", type=int, default=0)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    tools = ["wget"] + (["wget2"] if args.wget2_threads else [])
    for tool in tools:
        if not shutil.which(tool):
            sys.exit("race.py: %s is not installed (apt-get install %s)" % (tool, tool))

    work = tempfile.mkdtemp(prefix="harvalo-race-")
    site = os.path.join(work, "site")
    state = os.path.join(work, "nginx")
    bench_site.generate(site, args.pages, args.port)
    log = bench_site.serve(site, args.port, state)
    client_env = bench_site.client_environment()
    base = "http://127.0.0.1:%d" % args.port
    wget2 = "wget2 -%d" % args.wget2_threads
    results = {name: [] for name in ["Harvalo"] + tools[:1] + ([wget2] if args.wget2_threads else [])}
    try:
        for pair in range(1, args.pairs + 1):
            program = bench_site.fresh_crawler(work, args.build, base + "/index.html")
            mirror = os.path.join(work, "mirror")
            round_results = {}
            round_results["Harvalo"] = bench_site.measure([os.path.join(program, "Harvalo")], program, client_env, log)
            shutil.rmtree(mirror, ignore_errors=True)
            round_results["wget"] = bench_site.measure(["wget", "-q", "-r", "-l", "inf", "-P", mirror,
                                                        base + "/index.html"], work, client_env, log)
            if args.wget2_threads:
                shutil.rmtree(mirror, ignore_errors=True)
                round_results[wget2] = bench_site.measure(
                    ["wget2", "-q", "-r", "-l", "inf", "--max-threads=%d" % args.wget2_threads, "-P", mirror,
                     base + "/index.html"], work, client_env, log)
            for name, r in round_results.items():
                results[name].append(r)
                print("round %d %-9s: %6d requests in %6.2f s = %7.0f requests/s (run %.2f s), CPU %.3f ms per "
                      "request, peak memory %5.1f MB (exit %d)" % (pair, name, r["requests"], r["span"], r["rate"],
                                                                   r["wall"], r["cpu_ms"], r["rss_mb"], r["status"]),
                      flush=True)
            print("round %d ratio Harvalo / wget: %.2f" % (pair, round_results["Harvalo"]["rate"] /
                                                           round_results["wget"]["rate"]), flush=True)
    finally:
        bench_site.stop(args.port, state)
        shutil.rmtree(work, ignore_errors=True)
    print("medians of %d rounds:" % args.pairs)
    for name, runs in results.items():
        print("  %-9s %7.0f requests/s, CPU %.3f ms per request, %d requests" % (
            name, statistics.median(r["rate"] for r in runs), statistics.median(r["cpu_ms"] for r in runs),
            statistics.median(r["requests"] for r in runs)))
    harvalo = statistics.median(r["rate"] for r in results["Harvalo"])
    for name, runs in results.items():
        if name != "Harvalo":
            print("  ratio Harvalo / %s: %.2f" % (name, harvalo / statistics.median(r["rate"] for r in runs)))


if __name__ == "__main__":
    main()
