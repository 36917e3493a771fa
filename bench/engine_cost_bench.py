#!/usr/bin/env python3
"""What the crawl loop costs beside the network, for Harvalo's two crawls (the classic one, and
today's web: the settings window's box), each with several transfers in flight (its default) and
with one at a time:

1. CPU seconds per 1000 pages: the generated benchmark site served by site/latency_serve.py, every
   answer after --delay-ms (20 ms), crawled from index.html; the crawler's user and system time
   over the pages it fetched.
2. CPU while the only transfer waits: the reserved page on a server that takes the request and
   never answers; the crawler's CPU over --wait-seconds (25) from the moment its request came
   (the stall limit ends the transfer at 30 s).
3. The answer to a click: the real window on a virtual display (Xvfb; xdotool finds it), the only
   transfer waiting on that silent server; the time from a click on 調査停止 (sent through XTEST
   from this process) to the first change of the button's picture (pressed, then disabled), read
   back through Xlib, --clicks times (5), the median and the longest.

usage: engine_cost_bench.py [--pages 1000] [--delay-ms 20] [--wait-seconds 25] [--clicks 5]
                            [--build build]
"""
import argparse
import ctypes
import os
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import bench_site  # noqa: E402

# The classic crawl and today's web (the settings window's box), each with several transfers in
# flight (the default) and with one at a time.
MODES = (("box off, several", [], False), ("box off, one", ["--one-at-a-time"], False),
         ("box on, several", [], True), ("box on, one", ["--one-at-a-time"], True))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class SilentServer:
    """Takes connections and requests on 127.0.0.1 and never answers; notes when a request came."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.asked = threading.Event()
        self.connections = []
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections.append(connection)
            threading.Thread(target=self._read, args=(connection,), daemon=True).start()

    def _read(self, connection):
        try:
            while connection.recv(4096):
                self.asked.set()
        except OSError:
            pass

    def close(self):
        self.listener.close()
        for c in self.connections:
            c.close()


def cpu_seconds(pid):
    """User and system time of a running process, from /proc."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def pages_per_cpu(args, work, env):
    site = os.path.join(work, "site")
    log = os.path.join(work, "requests.log")
    port = free_port()
    bench_site.generate(site, args.pages, port)
    server = subprocess.Popen([sys.executable, os.path.join(HERE, "site", "latency_serve.py"), site, str(port),
                               "--delay-ms", str(args.delay_ms), "--seconds", "3600", "--log", log],
                              stdout=subprocess.PIPE, env=env)
    server.stdout.readline()
    open(log, "a").close()
    results = {}
    try:
        for name, extra, todays in MODES:
            program = bench_site.fresh_crawler(work, args.build, "http://127.0.0.1:%d/index.html" % port, todays)
            with open(log) as f:
                before = len(f.readlines())
            start = time.monotonic()
            process = subprocess.Popen([os.path.join(program, "Harvalo")] + extra, cwd=program, env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            _, status, usage = os.wait4(process.pid, 0)
            wall = time.monotonic() - start
            time.sleep(0.2)
            with open(log) as f:
                paths = [line.split("\t")[3] for line in f.readlines()[before:] if line.count("\t") >= 4]
            pages = sum(1 for p in paths if p.split("?")[0].endswith(".html"))
            cpu = usage.ru_utime + usage.ru_stime
            results[name] = (cpu * 1000 / max(pages, 1), pages, len(paths), cpu, wall, os.waitstatus_to_exitcode(status))
    finally:
        server.kill()
        server.wait()
    return results


def waiting_cpu(args, work, env):
    results = {}
    for name, extra, todays in MODES:
        silent = SilentServer()
        program = bench_site.fresh_crawler(work, args.build, "http://127.0.0.1:%d/page.html" % silent.port, todays)
        process = subprocess.Popen([os.path.join(program, "Harvalo")] + extra, cwd=program, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not silent.asked.wait(30):
                sys.exit("engine_cost_bench.py: the crawler never asked the silent server")
            before = cpu_seconds(process.pid)
            time.sleep(args.wait_seconds)
            results[name] = cpu_seconds(process.pid) - before
        finally:
            process.kill()
            process.wait()
            silent.close()
    return results


class Display:
    """The virtual display seen from this process through Xlib and the XTEST extension (ctypes):
    a click is sent and the window's picture read back without starting a program, so that the
    time measured is the window's, not that of starting xdotool or xwd."""

    def __init__(self, name):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XGetImage.restype = ctypes.c_void_p
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(name.encode())
        if not self.display:
            raise RuntimeError("no display " + name)

    def region(self, window, box):
        """The bytes of a rectangle (x0, y0, x1, y1) of the window's picture."""
        x0, y0, x1, y1 = box
        image = self.x11.XGetImage(self.display, window, x0, y0, x1 - x0, y1 - y0, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return b""
        data = ctypes.c_void_p.from_address(image + 16).value  # XImage: width, height, xoffset, format, data
        bytes_per_line = ctypes.c_int.from_address(image + 44).value
        pixels = ctypes.string_at(data, bytes_per_line * (y1 - y0))
        self.x11.XFree(ctypes.c_void_p(data))
        self.x11.XFree(ctypes.c_void_p(image))
        return pixels

    def click(self):
        """A press and a release of the first button where the pointer is."""
        for pressed in (1, 0):
            self.xtst.XTestFakeButtonEvent(self.display, 1, pressed, 0)
        self.x11.XFlush(self.display)


def click_answers(args, work, env):
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            return "skipped: %s is not installed" % tool
    display = ":%d" % (70 + os.getpid() % 100)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "800x600x24"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    time.sleep(1)
    x_env = dict(env, DISPLAY=display, QT_QPA_PLATFORM="xcb", LANG="ja_JP.UTF-8")
    screen = Display(display)
    results = {}
    try:
        for name, extra, todays in MODES:
            times = []
            for _ in range(args.clicks):
                silent = SilentServer()
                program = bench_site.fresh_crawler(work, args.build, "http://127.0.0.1:%d/page.html" % silent.port,
                                                   todays)
                process = subprocess.Popen([os.path.join(program, "Harvalo")] + extra, cwd=program, env=x_env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                try:
                    silent.asked.wait(30)
                    time.sleep(1)
                    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Harvalo$"],
                                            env=x_env, capture_output=True, text=True).stdout.split()[0]
                    # The part of the stop button that the address box leaves visible (its caption).
                    box = (60, 8, 112, 33)
                    subprocess.run(["xdotool", "mousemove", "--window", window, "95", "20"], env=x_env, check=True)
                    time.sleep(0.5)
                    shown = screen.region(int(window), box)
                    clicked = time.monotonic()
                    screen.click()
                    while time.monotonic() - clicked < 5 and screen.region(int(window), box) == shown:
                        pass
                    times.append((time.monotonic() - clicked) * 1000)
                finally:
                    process.kill()
                    process.wait()
                    silent.close()
            results[name] = times
    finally:
        xvfb.kill()
        xvfb.wait()
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", type=int, default=1000)
    parser.add_argument("--delay-ms", type=float, default=20)
    parser.add_argument("--wait-seconds", type=float, default=25)
    parser.add_argument("--clicks", type=int, default=5)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    args = parser.parse_args()
    env = bench_site.client_environment()
    work = tempfile.mkdtemp(prefix="harvalo-engine-cost-")
    try:
        print("1. a site of %d pages, every answer after %g ms" % (args.pages, args.delay_ms), flush=True)
        for name, (per_1000, pages, requests, cpu, wall, status) in pages_per_cpu(args, work, env).items():
            print("   %-18s: %6.2f CPU s per 1000 pages (%d pages, %d requests, %.2f CPU s, run %.1f s, exit %d)" % (
                name, per_1000, pages, requests, cpu, wall, status), flush=True)
        print("2. the only transfer waiting on a silent server, %g s" % args.wait_seconds, flush=True)
        for name, cpu in waiting_cpu(args, work, env).items():
            print("   %-18s: %6.3f CPU s (%.1f %% of one core)" % (name, cpu, 100 * cpu / args.wait_seconds), flush=True)
        print("3. a click on 調査停止 while the only transfer waits: to the button's first change", flush=True)
        answers = click_answers(args, work, env)
        if isinstance(answers, str):
            print("   " + answers)
        else:
            for name, times in answers.items():
                print("   %-18s: median %5.1f ms, longest %5.1f ms (%s)" % (
                    name, statistics.median(times), max(times), ", ".join("%.0f" % t for t in times)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
