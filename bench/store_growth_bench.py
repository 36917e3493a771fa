#!/usr/bin/env python3
"""A crawl as fast with a full store as with an empty one. A blog whose addresses arrive sorted
(dated paths, "/blog/2024/05/01/post01.html") makes the never-balanced search tree of the URL store
a list; this benchmark prints, for stores of such addresses sorted and nearly sorted (one in ten
moved up to 1000 places on):

1. the time per insertion at 0, 10000, 50000, 85000 and 119000 records, its look alone, the look
   for a stored address and the memory of the index of the store's order (build/bench/
   store_growth_bench);
2. the crawl of 400 new pages of the blog after 0, 10000, 50000 and 85000 stored records, every
   answer after 20 ms (bench/site/latency_serve.py; 4 transfers to one server allow 200 requests a
   second): requests per second and CPU per page, both between the first page's request and the
   400th, the medians of --runs crawls. Each page links 85 new posts in date order and 15 stored ones, so the store grows by
   34400 records in a run: the run from 85000 ends with 119400;
3. the time from the crawler's start with 119000 sorted records (60000 visited) through seiri,
   which thins the store and starts the crawler again, to the crawler's first request, on a real X
   display (Xvfb with openbox, started here unless --display names one), with the Linux programs
   and, given --windows, the Windows programs under Wine (WINEPREFIX, else the prefix beside that
   folder); and, for comparison, the same from a start with 1000 records, which seiri is not
   asked to thin.

The crawler is ended once it has asked for the 400th page (it would go on to the posts).

usage: store_growth_bench.py [--port 18096] [--build build] [--windows build-windows/program]
                             [--display :N] [--skip-crawls] [--runs 3]
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, HERE)
import harvalo_files  # noqa: E402

import bench_site  # noqa: E402

PAGES = 400
NEW_POSTS = 85
OLD_POSTS = 15
DELAY_MS = 20


def post_path(day, k):
    """A post of the blog, eight a day from 1 January 1980 (the day counted from then)."""
    date = time.gmtime((3652 + day) * 86400)
    return "/blog/%04d/%02d/%02d/post%02d.html" % (date.tm_year, date.tm_mon, date.tm_mday, k)


def write_site(site, port, stored, order):
    """The 400 archive pages of the blog's newest posts (from 2024 on, after every stored one); the
    first links all the others. `stored` posts are already in the store; `order` "nearly" moves
    one in ten of a page's new posts up to 20 places on."""
    import random
    rng = random.Random(5)
    base = "http://127.0.0.1:%d" % port
    folder = os.path.join(site, "blog", "2024", "archive")
    os.makedirs(folder)
    first_new = (19723 - 3652) * 8  # the first post of 1 January 2024
    for page in range(1, PAGES + 1):
        new = [first_new + (page - 1) * NEW_POSTS + k for k in range(NEW_POSTS)]
        if order == "nearly":
            for k in range(0, NEW_POSTS - 1, 10):
                j = min(NEW_POSTS - 1, k + 1 + rng.randrange(20))
                new[k], new[j] = new[j], new[k]
        links = []
        if page == 1:
            links += ["%s/blog/2024/archive/p%04d.html" % (base, p) for p in range(2, PAGES + 1)]
        links += [base + post_path(n // 8, n % 8 + 1) for n in new]
        if stored:
            for _ in range(OLD_POSTS):
                n = rng.randrange(stored)
                links.append(base + post_path(n // 8, n % 8 + 1))
        body = "".join('<li><a href="%s">%s</a></li>\r\n' % (link, link.rsplit("/", 1)[1]) for link in links)
        with open(os.path.join(folder, "p%04d.html" % page), "w") as f:
            f.write("<html><head><title>archive %d</title></head><body><ul>\r\n%s</ul></body></html>\r\n" % (page, body))


def write_store(bench, folder, records, order, port, visited):
    subprocess.run([bench, "--write", folder, str(records), order, str(port), str(visited)], check=True)


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Log:
    """The server's log, read as it grows: (time, path) of each request."""

    def __init__(self, path):
        self.path = path
        self.offset = os.path.getsize(path) if os.path.exists(path) else 0
        self.rest = ""

    def new(self):
        if not os.path.exists(self.path):
            return []
        with open(self.path) as f:
            f.seek(self.offset)
            text = f.read()
            self.offset = f.tell()
        lines = (self.rest + text).split("\n")
        self.rest = lines.pop()
        out = []
        for line in lines:
            fields = line.split("\t")
            if len(fields) >= 4:
                out.append((float(fields[0]), fields[3]))
        return out


def crawl(args, work, log_path, records, order):
    program = os.path.join(work, "program-%s-%d" % (order, records))
    downloads = os.path.join(program, "downloads")
    os.makedirs(downloads)
    shutil.copy2(os.path.join(args.build, "program", "Harvalo"), program)
    harvalo_files.write_settings(program, downloads, 10)
    write_store(args.bench, program, records, order, args.port, records)
    base = "http://127.0.0.1:%d" % args.port
    harvalo_files.write_reservations(program, [base + "/blog/2024/archive/p0001.html", "", ""])
    log = Log(log_path)
    process = subprocess.Popen([os.path.join(program, "Harvalo")], cwd=program, env=bench_site.client_environment(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pages = []
    cpu_first = cpu_last = None
    deadline = time.monotonic() + 300
    while len(pages) < PAGES and time.monotonic() < deadline and process.poll() is None:
        for when, path in log.new():
            if "/archive/" in path:
                pages.append(when)
                if len(pages) == 1:
                    cpu_first = cpu_seconds(process.pid)
                if len(pages) == PAGES:
                    cpu_last = cpu_seconds(process.pid)
        time.sleep(0.001)
    process.send_signal(signal.SIGTERM)
    process.wait()
    end_records = os.path.getsize(os.path.join(program, "keyurl.dat")) // 192
    shutil.rmtree(program, ignore_errors=True)
    if len(pages) < PAGES:
        sys.exit("store_growth_bench.py: the crawl from %d %s records asked for only %d pages" % (records, order,
                                                                                                 len(pages)))
    rate = (PAGES - 1) / (pages[-1] - pages[0])
    return rate, (cpu_last - cpu_first) * 1000 / (PAGES - 1), end_records


def start_display(args, work):
    """The display for the start through seiri: --display, or a new Xvfb with openbox."""
    if args.display:
        return args.display, []
    for tool in ("Xvfb", "openbox"):
        if not shutil.which(tool):
            sys.exit("store_growth_bench.py: %s is not installed (apt-get install xvfb openbox), or name a display "
                     "with --display" % tool)
    display = ":%d" % (90 + os.getpid() % 9)
    server = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    manager = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=display), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    return display, [manager, server]


def start_to_first_request(args, work, log_path, display, windows, records, visited):
    """Seconds from the crawler's start with `records` sorted records (`visited` of them visited)
    to its first request (the server writes its line when the answer is out, 20 ms later: taken
    off), and the records of the store then."""
    program = os.path.join(work, "program-start-%s" % ("windows" if windows else "linux"))
    downloads = os.path.join(program, "downloads")
    os.makedirs(downloads)
    env = bench_site.client_environment()
    env.pop("QT_QPA_PLATFORM", None)
    env["DISPLAY"] = display
    if windows:
        for name in ("Harvalo.exe", "seiri.exe"):
            shutil.copy2(os.path.join(args.windows, name), program)
        harvalo_files.write_settings(program, "Z:" + downloads.replace("/", "\\"), 10)
        command = ["wine", "Harvalo.exe"]
        env["WINEDEBUG"] = "-all"
        env.setdefault("WINEPREFIX", os.path.join(os.path.dirname(os.path.abspath(args.windows)), "wine"))
    else:
        for name in ("Harvalo", "seiri"):
            shutil.copy2(os.path.join(args.build, "program", name), program)
        harvalo_files.write_settings(program, downloads, 10)
        command = [os.path.join(program, "Harvalo")]
    write_store(args.bench, program, records, "sorted", args.port, visited)
    harvalo_files.write_reservations(program, ["", "", ""])
    env["HARVALO_MESSAGE_LOG"] = os.path.join(program, "messages.log")
    log = Log(log_path)
    start = time.time()
    subprocess.Popen(command, cwd=program, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    first = None
    deadline = time.monotonic() + 180
    while first is None and time.monotonic() < deadline:
        for when, _ in log.new():
            first = when
            break
        time.sleep(0.005)
    # The crawler that seiri started, and anything else still running from the folder.
    if windows:
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        subprocess.run(["pkill", "-f", program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    records = os.path.getsize(os.path.join(program, "keyurl.dat")) // 192
    shutil.rmtree(program, ignore_errors=True)
    if first is None:
        return None, records
    return first - DELAY_MS / 1000 - start, records


def far_away_server(site, port, log_path):
    """The site served on `port`, every answer after 20 ms, each request a line of `log_path`."""
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "site", "latency_serve.py"), site, str(port),
                               "--delay-ms", str(DELAY_MS), "--seconds", "900", "--log", log_path],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=bench_site.client_environment())
    server.stdout.readline()
    return server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=18096)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--windows", help="the folder of the Windows programs (build-windows/program)")
    parser.add_argument("--display")
    parser.add_argument("--skip-crawls", action="store_true")
    parser.add_argument("--runs", type=int, default=3, help="crawls of each store (their medians are printed)")
    args = parser.parse_args()
    args.bench = os.path.join(args.build, "bench", "store_growth_bench")

    subprocess.run([args.bench], check=True)
    print(flush=True)

    work = tempfile.mkdtemp(prefix="harvalo-growth-")
    helpers = []
    try:
        if not args.skip_crawls:
            print("the crawl of %d new pages after N stored records, every answer after %d ms (limit 200 requests/s)"
                  % (PAGES, DELAY_MS))
            print("%-7s %7s %8s %14s %9s %13s" % ("order", "N", "end N", "requests/s", "of limit", "CPU per page"))
            for order in ("sorted", "nearly"):
                empty_cpu = None
                for records in (0, 10000, 50000, 85000):
                    site = os.path.join(work, "site-%s-%d" % (order, records))
                    write_site(site, args.port, records, order)
                    log_path = os.path.join(work, "requests-%s-%d.log" % (order, records))
                    server = far_away_server(site, args.port, log_path)
                    try:
                        runs = [crawl(args, work, log_path, records, order) for _ in range(args.runs)]
                    finally:
                        server.kill()
                        server.wait()
                    rate = statistics.median(r[0] for r in runs)
                    cpu = statistics.median(r[1] for r in runs)
                    end = max(r[2] for r in runs)
                    shutil.rmtree(site, ignore_errors=True)
                    if empty_cpu is None:
                        empty_cpu = cpu
                    print("%-7s %7d %8d %14.1f %8.0f %% %10.3f ms (%.2f x empty)" % (
                        order, records, end, rate, rate / 2, cpu, cpu / empty_cpu), flush=True)
            print()

        site = os.path.join(work, "site-start")
        os.makedirs(site)
        log_path = os.path.join(work, "requests-start.log")
        server = far_away_server(site, args.port, log_path)
        try:
            display, helpers = start_display(args, work)
            kinds = [False] + ([True] if args.windows else [])
            for windows in kinds:
                what = "Windows programs under Wine" if windows else "Linux programs on %s" % display
                for records, visited, how in ((1000, 500, "a start with 1000 records, for comparison"),
                                              (119000, 60000, "a start with 119000 sorted records through seiri")):
                    seconds, now = start_to_first_request(args, work, log_path, display, windows, records, visited)
                    if seconds is None:
                        print("%s (%s): no request within 180 s" % (how, what))
                    else:
                        print("%s to the first request (%s): %.2f s (store then %d records)" % (how, what, seconds, now),
                              flush=True)
        finally:
            server.kill()
            server.wait()
    finally:
        for helper in helpers:
            helper.terminate()
            helper.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
