#!/usr/bin/env python3
"""Eight in flight across servers: a tree of pages served by eight far-away servers (eight ports of
127.0.0.1, site/latency_serve.py, each answer after --delay-ms), whose absolute links spread over
the eight, crawled by Harvalo with several transfers in flight and with one at a time. The limit of
one server (4 in flight) never binds there; only the limit of 8 in all does, which allows at most
8 * 1000 / delay requests a second. For each mode it prints the requests per second (as the
servers' logs count them, from the first request to the last), that rate as a share of the
8-in-flight limit, and the wall time.

usage: hosts_race.py [--pages 600] [--port 18100] [--delay-ms 20] [--build build]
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

SERVERS = 8


def make_tree(site, pages, port):
    """Page i links pages 3i+1 to 3i+3, each on the server its number names."""
    os.makedirs(site)
    for i in range(pages):
        links = "".join('<a href="http://127.0.0.1:%d/p%d.html">%d</a>\r\n' % (port + c % SERVERS, c, c)
                        for c in range(3 * i + 1, min(3 * i + 4, pages)))
        with open(os.path.join(site, "p%d.html" % i), "w") as f:
            f.write("<html><body>page %d\r\n%s</body></html>\r\n" % (i, links))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=600)
    parser.add_argument("--port", type=int, default=18100)
    parser.add_argument("--delay-ms", type=float, default=20)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="harvalo-hosts-race-")
    site = os.path.join(work, "site")
    make_tree(site, args.pages, args.port)
    env = bench_site.client_environment()
    servers = []
    logs = [os.path.join(work, "requests-%d.log" % n) for n in range(SERVERS)]
    try:
        for n in range(SERVERS):
            server = subprocess.Popen([sys.executable, os.path.join(HERE, "site", "latency_serve.py"), site,
                                       str(args.port + n), "--delay-ms", str(args.delay_ms), "--seconds", "3600",
                                       "--log", logs[n]], stdout=subprocess.PIPE, env=env)
            server.stdout.readline()
            servers.append(server)
        limit = SERVERS * 1000 / args.delay_ms
        print("%-24s %10s %14s %8s %9s" % ("client", "requests/s", "share of 8", "wall s", "requests"))
        for name, extra in (("Harvalo", []), ("Harvalo one at a time", ["--one-at-a-time"])):
            for log in logs:
                open(log, "w").close()
            program = bench_site.fresh_crawler(work, args.build, "http://127.0.0.1:%d/p0.html" % args.port)
            merged = os.path.join(work, "merged.log")
            open(merged, "w").close()
            r = bench_site.measure([os.path.join(program, "Harvalo")] + extra, program, env, merged)
            times = sorted(float(line.split("\t")[0]) for log in logs for line in open(log) if line.strip())
            rate = (len(times) - 1) / max(times[-1] - times[0], 1e-3) if len(times) > 1 else 0
            print("%-24s %10.0f %13.0f%% %8.1f %9d" % (name, rate, 100 * rate / limit, r["wall"], len(times)),
                  flush=True)
    finally:
        for server in servers:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
