#!/usr/bin/env python3
"""Streamed videos for the tests, made by a real packager: FFmpeg's HLS muxer (Debian's ffmpeg,
installed for the tests only) from its test sources (a test picture and a tone), each a few
seconds long.

make_streams(folder) writes under `folder`/streams/ and returns, by name, what each stream is:
  "master":   its playlist's path under `folder` (what a page names)
  "kept":     the files (paths under `folder`) whose bytes, joined in order, are the one file a
              harvest keeps of it; None for a stream that cannot be kept
  "seconds":  the sum of the kept variant's #EXTINF
The streams:
  ts        a master of 480p and 1080p variants, MPEG-TS segments, audio within (the 1080p kept)
  fmp4      a master of two fragmented-MP4 variants: an initialization section (#EXT-X-MAP) and
            .m4s segments (the larger kept)
  ranges    one MPEG-TS file cut by #EXT-X-BYTERANGE (FFmpeg's single_file)
  whole     the same, its file on a server that answers a range with the whole file (200): never kept
  key       AES-128 (#EXT-X-KEY): never kept
  live      a media playlist without #EXT-X-ENDLIST: never kept
  audio     a master whose only variant takes its audio from a separate rendition: never kept

Run as a program, it makes the streams in a temporary folder and checks with ffprobe that each
kept file is one playable video of its seconds with its video and audio.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

SECONDS = 6
SEGMENT = 2


def ffmpeg(*arguments):
    subprocess.run(["ffmpeg", "-v", "error", "-y",
                    "-f", "lavfi", "-i", "testsrc=size=%s:rate=24:duration=%d" % (arguments[0], SECONDS),
                    "-f", "lavfi", "-i", "sine=frequency=440:duration=%d" % SECONDS,
                    "-c:v", "libx264", "-preset", "ultrafast", "-g", "24", "-c:a", "aac", "-shortest"]
                   + list(arguments[1:]), check=True)


def hls(folder, size, *extra, segments="seg%d.ts"):
    os.makedirs(folder, exist_ok=True)
    ffmpeg(size, "-f", "hls", "-hls_time", str(SEGMENT), "-hls_playlist_type", "vod", *extra,
           "-hls_segment_filename", os.path.join(folder, segments), os.path.join(folder, "index.m3u8"))


def media_files(folder):
    """The files a media playlist names, in order (its map first), as paths under `folder`."""
    names = []
    with open(os.path.join(folder, "index.m3u8"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("#EXT-X-MAP:URI="):
                names.append(line.split('"')[1])
            elif line and not line.startswith("#"):
                names.append(line)
    return [os.path.join(folder, n) for n in names]


def make_streams(folder):
    streams_root = os.path.join(folder, "streams")
    at = lambda *parts: os.path.join(streams_root, *parts)
    rel = lambda path: os.path.relpath(path, folder)
    made = {}

    # MPEG-TS variants, 480p and 1080p, under a master.
    hls(at("ts", "480p"), "854x480")
    hls(at("ts", "1080p"), "1920x1080")
    with open(at("ts", "master.m3u8"), "w") as f:
        f.write("#EXTM3U\n#EXT-X-VERSION:3\n"
                "#EXT-X-STREAM-INF:BANDWIDTH=1400000,RESOLUTION=854x480,CODECS=\"avc1.64001e,mp4a.40.2\"\n480p/index.m3u8\n"
                "#EXT-X-STREAM-INF:BANDWIDTH=5000000,RESOLUTION=1920x1080,CODECS=\"avc1.640028,mp4a.40.2\"\n1080p/index.m3u8\n"
                "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=9000000,URI=\"1080p/index.m3u8\"\n")
    made["ts"] = {"master": rel(at("ts", "master.m3u8")), "kept": [rel(p) for p in media_files(at("ts", "1080p"))]}

    # Fragmented MP4 variants.
    for size, name in (("640x360", "360p"), ("1280x720", "720p")):
        hls(at("fmp4", name), size, "-hls_segment_type", "fmp4", "-hls_fmp4_init_filename", "init.mp4",
            segments="seg%d.m4s")
    with open(at("fmp4", "master.m3u8"), "w") as f:
        f.write("#EXTM3U\n#EXT-X-VERSION:7\n"
                "#EXT-X-STREAM-INF:BANDWIDTH=3000000,RESOLUTION=1280x720\n720p/index.m3u8\n"
                "#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=640x360\n360p/index.m3u8\n")
    made["fmp4"] = {"master": rel(at("fmp4", "master.m3u8")), "kept": [rel(p) for p in media_files(at("fmp4", "720p"))]}

    # One file cut by byte ranges; and the same on a server that keeps no ranges (the tests' server
    # sends a file whole to an address whose query holds "whole").
    os.makedirs(at("ranges"), exist_ok=True)
    ffmpeg("640x360", "-f", "hls", "-hls_time", str(SEGMENT), "-hls_playlist_type", "vod", "-hls_flags", "single_file",
           at("ranges", "index.m3u8"))
    made["ranges"] = {"master": rel(at("ranges", "index.m3u8")), "kept": [rel(at("ranges", "index.ts"))]}
    os.makedirs(at("whole"), exist_ok=True)
    shutil.copy(at("ranges", "index.ts"), at("whole", "index.ts"))
    with open(at("ranges", "index.m3u8"), encoding="utf-8") as f:
        playlist = f.read()
    with open(at("whole", "index.m3u8"), "w", encoding="utf-8") as f:
        f.write(playlist.replace("\nindex.ts\n", "\nindex.ts?whole\n"))
    made["whole"] = {"master": rel(at("whole", "index.m3u8")), "kept": None}

    # AES-128.
    os.makedirs(at("key"), exist_ok=True)
    with open(at("key", "key.bin"), "wb") as f:
        f.write(bytes(range(16)))
    with open(at("key", "keyinfo"), "w") as f:
        f.write("key.bin\n%s\n" % at("key", "key.bin"))
    hls(at("key"), "640x360", "-hls_key_info_file", at("key", "keyinfo"))
    os.remove(at("key", "keyinfo"))
    made["key"] = {"master": rel(at("key", "index.m3u8")), "kept": None}

    # Live: no end of the list.
    hls(at("live"), "640x360")
    with open(at("live", "index.m3u8"), encoding="utf-8") as f:
        playlist = f.read()
    with open(at("live", "index.m3u8"), "w", encoding="utf-8") as f:
        f.write(playlist.replace("#EXT-X-ENDLIST\n", "").replace("#EXT-X-PLAYLIST-TYPE:VOD\n", ""))
    made["live"] = {"master": rel(at("live", "index.m3u8")), "kept": None}

    # Audio apart: the video variant names a separate audio rendition.
    os.makedirs(at("audio", "video"), exist_ok=True)
    os.makedirs(at("audio", "sound"), exist_ok=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=24:duration=%d" % SECONDS,
                    "-c:v", "libx264", "-preset", "ultrafast", "-g", "24", "-f", "hls", "-hls_time", str(SEGMENT),
                    "-hls_playlist_type", "vod", "-hls_segment_filename", at("audio", "video", "seg%d.ts"),
                    at("audio", "video", "index.m3u8")], check=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=%d" % SECONDS,
                    "-c:a", "aac", "-f", "hls", "-hls_time", str(SEGMENT), "-hls_playlist_type", "vod",
                    "-hls_segment_filename", at("audio", "sound", "seg%d.ts"), at("audio", "sound", "index.m3u8")],
                   check=True)
    with open(at("audio", "master.m3u8"), "w") as f:
        f.write("#EXTM3U\n"
                "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aac\",NAME=\"日本語\",LANGUAGE=\"ja\",DEFAULT=YES,URI=\"sound/index.m3u8\"\n"
                "#EXT-X-STREAM-INF:BANDWIDTH=1200000,RESOLUTION=640x360,AUDIO=\"aac\"\nvideo/index.m3u8\n")
    made["audio"] = {"master": rel(at("audio", "master.m3u8")), "kept": None}

    for name, stream in made.items():
        stream["seconds"] = None
        if stream["kept"]:
            playlist = os.path.join(folder, os.path.dirname(stream["kept"][0]), "index.m3u8")
            with open(playlist, encoding="utf-8") as f:
                stream["seconds"] = sum(float(line[8:].split(",")[0]) for line in f.read().splitlines()
                                        if line.startswith("#EXTINF:"))
    return made


def probe(path):
    """ffprobe's reading of a file: its duration, and its streams' kinds with their packets counted."""
    out = subprocess.run(["ffprobe", "-v", "error", "-count_packets", "-show_entries",
                          "format=duration:stream=codec_type,nb_read_packets", "-of", "json", path],
                         capture_output=True, text=True, check=True).stdout
    data = json.loads(out)
    return float(data["format"]["duration"]), {s["codec_type"]: int(s["nb_read_packets"]) for s in data["streams"]}


def main():
    folder = tempfile.mkdtemp(prefix="harvalo-hls-")
    failures = 0
    try:
        for name, stream in make_streams(folder).items():
            if not stream["kept"]:
                print("%-7s %s: never kept" % (name, stream["master"]))
                continue
            joined = os.path.join(folder, name + ".joined")
            with open(joined, "wb") as out:
                for part in stream["kept"]:
                    with open(os.path.join(folder, part), "rb") as f:
                        out.write(f.read())
            seconds, packets = probe(joined)
            good = abs(seconds - stream["seconds"]) <= SEGMENT and packets.get("video", 0) > 0 and packets.get("audio", 0) > 0
            failures += not good
            print("%-7s %s: %d files joined, %.2f s (playlist %.2f s), packets %s%s" % (
                name, stream["master"], len(stream["kept"]), seconds, stream["seconds"], packets, "" if good else "  FAIL"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
