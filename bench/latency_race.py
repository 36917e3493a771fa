#!/usr/bin/env python3
"""The race on a far-away web: the generated benchmark site served by site/latency_serve.py on
127.0.0.1, every answer waiting --delay-ms first (20 ms: a server across a continent), crawled in
turn by Harvalo (several transfers in flight, its default), the same with today's web chosen (the
box ticked: it asks for the server's robots.txt first, and the site has none), Harvalo with one
transfer at a time,
`wget -r -l inf` (one connection) and the website copier httrack with 8 connections (its pacing
lifted). For each it prints the requests per second as the server's log counts them (every page
fetch and every download is one, from the client's first request to its last), the time of the
whole run and the peak memory, and then the ratios.

One request at a time reaches at most 1000 / delay requests per second there; 4 connections to the
one server, 4 times that.

usage: latency_race.py [--pages 400] [--port 18090] [--delay-ms 20] [--build build]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import bench_site  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=400)
    parser.add_argument("--port", type=int, default=18090)
    parser.add_argument("--delay-ms", type=float, default=20)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    for tool in ("wget", "httrack"):
        if not shutil.which(tool):
            sys.exit("latency_race.py: %s is not installed (apt-get install %s)" % (tool, tool))

    work = tempfile.mkdtemp(prefix="harvalo-latency-race-")
    site = os.path.join(work, "site")
    log = os.path.join(work, "requests.log")
    bench_site.generate(site, args.pages, args.port)
    env = bench_site.client_environment()
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "site", "latency_serve.py"), site, str(args.port),
                               "--delay-ms", str(args.delay_ms), "--seconds", "3600", "--log", log],
                              stdout=subprocess.PIPE, env=env)
    server.stdout.readline()
    open(log, "a").close()
    base = "http://127.0.0.1:%d" % args.port
    results = {}
    try:
        for name, extra, todays in (("Harvalo", [], False), ("Harvalo, today's web", [], True),
                                    ("Harvalo one at a time", ["--one-at-a-time"], False)):
            program = bench_site.fresh_crawler(work, args.build, base + "/index.html", todays_kinds=todays)
            results[name] = bench_site.measure([os.path.join(program, "Harvalo")] + extra, program, env, log)
        mirror = os.path.join(work, "wget")
        results["wget"] = bench_site.measure(["wget", "-q", "-r", "-l", "inf", "-P", mirror, base + "/index.html"], work, env, log)
        copy = os.path.join(work, "httrack")
        results["httrack -c8"] = bench_site.measure(["httrack", base + "/index.html", "-O", copy, "-c8", "-%k", "-%!", "-%c0",
                                          "-A0", "-s0", "-r9999", "-q", "-I0"], work, env, log)
    finally:
        server.kill()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("a site of %d pages, every answer after %g ms (one request at a time: at most %.0f requests/s)" % (
        args.pages, args.delay_ms, 1000 / args.delay_ms))
    for name, r in results.items():
        print("%-22s: %6d requests in %7.2f s = %6.1f requests/s (run %6.2f s), peak memory %5.1f MB (exit %d)" % (
            name, r["requests"], r["span"], r["rate"], r["wall"], r["rss_mb"], r["status"]))
    harvalo = results["Harvalo"]["rate"]
    print("Harvalo / wget: %.2f" % (harvalo / results["wget"]["rate"]))
    print("Harvalo with today's web / wget: %.2f" % (results["Harvalo, today's web"]["rate"] / results["wget"]["rate"]))
    print("Harvalo / httrack with 8 connections: %.2f" % (harvalo / results["httrack -c8"]["rate"]))
    print("Harvalo / Harvalo one at a time: %.2f" % (harvalo / results["Harvalo one at a time"]["rate"]))


if __name__ == "__main__":
    main()
