#!/usr/bin/env python3
"""The real crawler, with today's web chosen, on a site of streamed videos made by FFmpeg's HLS
muxer (tests/hls_site.py), served by the tests' server on 127.0.0.1: each stream that can be one
file is kept as one file whose bytes are its best variant's initialization section and segments
joined, and which ffprobe reads as a video of its playlist's seconds (within one segment) with its
video and its audio; nothing of the others (a server that answers a range with the whole file, an
encrypted stream, a live one, one whose audio comes apart). One transfer at a time and several.

usage: stream_site_test.py PROGRAM_FILE TOOLS_FOLDER
"""
import os
import shutil
import subprocess
import sys
import tempfile

program_file, tools = sys.argv[1], sys.argv[2]
sys.path.insert(0, tools)
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harvalo_files  # noqa: E402
import hls_site  # noqa: E402

failures = []


def check(condition, message):
    print(("ok    " if condition else "FAIL  ") + message, flush=True)
    if not condition:
        failures.append(message)


def main():
    for tool in ("ffmpeg", "ffprobe"):
        if shutil.which(tool) is None:
            sys.exit("FAIL: %s is not installed (scripts/install-deps.sh installs it)" % tool)
    work = tempfile.mkdtemp(prefix="harvalo-streams-")
    site = os.path.join(work, "site")
    os.makedirs(site)
    server = None
    try:
        streams = hls_site.make_streams(site)
        page = "".join('<video src="/%s"></video>\r\n' % s["master"] for s in streams.values())
        with open(os.path.join(site, "videos.html"), "w", encoding="utf-8") as f:
            f.write("<!DOCTYPE html><html><body>\r\n" + page + "</body></html>\r\n")
        server = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                "http_test_server.py"), site],
                                  stdout=subprocess.PIPE, text=True)
        port = int(server.stdout.readline().strip().split()[-1])
        env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
        env.update(QT_QPA_PLATFORM="offscreen", NO_PROXY="*", no_proxy="*",
                   HARVALO_MESSAGE_LOG=os.path.join(work, "messages.log"))
        for mode in ("one-at-a-time", "several"):
            program = os.path.join(work, "program-" + mode)
            downloads = os.path.join(work, "downloads-" + mode)
            os.makedirs(program)
            os.makedirs(downloads)
            shutil.copy2(program_file, program)
            harvalo_files.write_settings(program, downloads, 0, todays_kinds=True)
            harvalo_files.write_reservations(program, ["http://127.0.0.1:%d/videos.html" % port, "", ""])
            harvalo_files.write_store(program, [])
            command = [os.path.join(program, os.path.basename(program_file))]
            if mode == "one-at-a-time":
                command.append("--one-at-a-time")
            status = subprocess.run(command, cwd=program, env=env, timeout=240).returncode
            kept = sorted(os.listdir(downloads))
            print("%s: status %d, kept %s" % (mode, status, kept), flush=True)
            check(status == 0, "%s: the crawl ended" % mode)
            for name, stream in streams.items():
                expected = stream["kept"]
                if expected is None:
                    continue
                joined = b""
                for part in expected:
                    with open(os.path.join(site, part), "rb") as f:
                        joined += f.read()
                matches = []
                for k in kept:
                    with open(os.path.join(downloads, k), "rb") as f:
                        if f.read() == joined:
                            matches.append(k)
                check(len(matches) == 1, "%s: %s is kept as one file of its best variant's parts joined: %s" % (mode, name, matches))
                if matches:
                    seconds, packets = hls_site.probe(os.path.join(downloads, matches[0]))
                    check(abs(seconds - stream["seconds"]) <= hls_site.SEGMENT and packets.get("video", 0) > 0
                          and packets.get("audio", 0) > 0,
                          "%s: %s reads as %.2f s (its playlist says %.2f) with %s" % (mode, name, seconds, stream["seconds"], packets))
            keepable = sum(1 for s in streams.values() if s["kept"])
            check(len(kept) == keepable, "%s: only the %d streams that can be one file are kept: %s" % (mode, keepable, kept))
            check(not any(k.endswith(".part") for k in kept), "%s: no part file stays" % mode)
        check(not os.path.exists(env["HARVALO_MESSAGE_LOG"]), "no message")
    finally:
        if server:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        sys.exit("%d checks failed" % len(failures))
    print("streamed videos: all checks passed")


if __name__ == "__main__":
    main()
