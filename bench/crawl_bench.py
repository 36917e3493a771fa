#!/usr/bin/env python3
"""Crawls a generated local website with the real Harvalo program and prints figures.

The site (bench/site/make_site.py) is served by nginx on 127.0.0.1 with keep-alive
(bench/site/serve.sh). Harvalo runs in a temporary program folder under Qt's offscreen platform,
with no proxy, and its resource use is measured when it ends.

  --start queue   the store holds every page of the site, queued: one fetch per page
  --start index   an empty store and index.html reserved: the crawl follows the links it finds
  --page-kb N     pad every page to N kilobytes (with an HTML comment that holds no link)

usage: crawl_bench.py [--pages 2000] [--port 18080] [--start queue|index] [--page-kb 0]
                      [--build build] [--keep DIR]
"""
import argparse
import os
import random
import shutil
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


def pad_pages(site, kb):
    for folder, _, files in os.walk(site):
        for name in files:
            if name.endswith((".html", ".htm")):
                path = os.path.join(folder, name)
                size = os.path.getsize(path)
                if size < kb * 1000:
                    with open(path, "ab") as f:
                        f.write(b"\r\n<!-- " + b"padding text " * ((kb * 1000 - size) // 13) + b"-->\r\n")


def page_paths(site):
    paths = []
    for folder, _, files in os.walk(site):
        for name in sorted(files):
            if name.endswith((".html", ".htm")):
                paths.append("/" + os.path.relpath(os.path.join(folder, name), site))
    return sorted(paths)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=2000)
    parser.add_argument("--port", type=int, default=18080)
    parser.add_argument("--start", choices=["queue", "index"], default="queue")
    parser.add_argument("--page-kb", type=int, default=0)
    parser.add_argument("--floor-kb", type=int, default=10)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--keep", help="work in this folder and keep it")
    args = parser.parse_args()

    work = args.keep or tempfile.mkdtemp(prefix="harvalo-crawl-bench-")
    os.makedirs(work, exist_ok=True)
    site = os.path.join(work, "site")
    program = os.path.join(work, "program")
    downloads = os.path.join(work, "downloads")
    for d in (site, program, downloads):
        shutil.rmtree(d, ignore_errors=True)
    os.makedirs(program)
    os.makedirs(downloads)

    bench_site.generate(site, args.pages, args.port, args.floor_kb)
    if args.page_kb:
        pad_pages(site, args.page_kb)
    state = os.path.join(work, "nginx")
    log = bench_site.serve(site, args.port, state)
    try:
        for name in ("Harvalo",):
            shutil.copy2(os.path.join(args.build, "program", name), program)
        base = "http://127.0.0.1:%d" % args.port
        harvalo_files.write_settings(program, downloads, args.floor_kb)
        if args.start == "queue":
            # In a shuffled order, as a crawl would file them: sorted addresses make a long chain.
            paths = page_paths(site)
            random.Random(1).shuffle(paths)
            harvalo_files.write_store(program, [("0", base + p) for p in paths])
            harvalo_files.write_reservations(program, ["", "", ""])
        else:
            harvalo_files.write_store(program, [])
            harvalo_files.write_reservations(program, [base + "/index.html", "", ""])

        child_env = bench_site.client_environment()
        start = time.monotonic()
        process = subprocess.Popen([os.path.join(program, "Harvalo")], cwd=program, env=child_env)
        _, status, usage = os.wait4(process.pid, 0)
        wall = time.monotonic() - start
    finally:
        bench_site.stop(args.port, state)

    requests = []
    with open(log, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            fields = line.rstrip("\n").split("\t")
            if len(fields) >= 7:
                requests.append((int(fields[1]), int(fields[2]), fields[6]))
    pages = [r for r in requests if r[2].split("?")[0].endswith((".html", ".htm", "/"))]
    others = len(requests) - len(pages)
    page_bytes = sum(r[1] for r in pages)
    cpu = usage.ru_utime + usage.ru_stime
    kept = os.listdir(downloads)
    records = os.path.getsize(os.path.join(program, "keyurl.dat")) // 192
    print("Harvalo crawl of %d generated pages (%s start, average page %.1f KB), exit status %d"
          % (args.pages, args.start, page_bytes / max(len(pages), 1) / 1000, os.waitstatus_to_exitcode(status)))
    print("  requests: %d pages, %d other (downloads and the rest)" % (len(pages), others))
    print("  wall %.2f s: %.0f pages/s, %.0f downloads/s" % (wall, len(pages) / wall, others / wall))
    print("  CPU: user %.2f s, system %.2f s: %.3f ms per page (user %.3f, system %.3f)"
          % (usage.ru_utime, usage.ru_stime, cpu * 1000 / max(len(pages), 1),
             usage.ru_utime * 1000 / max(len(pages), 1), usage.ru_stime * 1000 / max(len(pages), 1)))
    print("  peak memory (max RSS): %.1f MB" % (usage.ru_maxrss / 1024))
    print("  store: %d records; download folder: %d files kept" % (records, len(kept)))
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
