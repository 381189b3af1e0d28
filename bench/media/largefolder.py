#!/usr/bin/env python3
"""Browse of a large folder on contenthostdemo: what a page costs at any
folder size, and what the server holds meanwhile.

    bench/media/largefolder.py --server PATH [--files N ...] [--links N ...] [--repetitions R]

PATH is the contenthostdemo of a Release build. For each size N of --files
(default 10,000 and 100,000) a folder "big" of N files is made beside one
small file, and for each of --links (default 20,000) one of N symbolic links
to that file (a link's target is checked where a plain file's is not),
the server is started on it in the network namespace of bench/media/
mediapair.py, and a client in that namespace times, on one connection:
the first Browse of the root (which counts the big folder's entries), the
same again, pages of 500 entries at the big folder's start, middle and end
(median of R), and one pass through the whole folder (unless --no-pass). The server's
resident memory (VmRSS, and its peak VmHWM) is read after each step. As
root; prints one table and the machine's load.

Run by hand with --pages URL OBJECT STARTS REPS inside a namespace (the
script does) to time pages.
"""

import argparse
import http.client
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mediapair  # noqa: E402

PAGE = mediapair.PAGE


def memory(pid):
    """Resident and peak resident memory of the process, in MB."""
    values = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) / 1024
    return values["VmRSS"], values["VmHWM"]


def time_pages(url, object_id, starts, repetitions):
    """Median seconds of a page at each start, then of one whole pass."""
    parts = urllib.parse.urlsplit(url)
    conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=120)
    medians = []
    for start in starts:
        times = []
        for _ in range(repetitions):
            began = time.perf_counter()
            returned, _, _, _ = mediapair.browse_page(conn, parts.path, object_id, start, PAGE)
            times.append(time.perf_counter() - began)
            if returned == 0:
                raise RuntimeError("no entries at %d" % start)
        medians.append(statistics.median(times))
    conn.close()
    return medians


def timed_browse(url, object_id):
    parts = urllib.parse.urlsplit(url)
    conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=120)
    began = time.perf_counter()
    mediapair.browse_page(conn, parts.path, object_id, 0, PAGE)
    seconds = time.perf_counter() - began
    conn.close()
    return seconds


def in_ns_self(*args):
    out = mediapair.run(mediapair.in_ns(mediapair.NS, [sys.executable, os.path.abspath(__file__)] + list(args)))
    return [float(x) for x in out.split()]


def make_folder(root, files, links):
    media = os.path.join(root, "media")
    big = os.path.join(media, "big")
    os.makedirs(big)
    with open(os.path.join(media, "small.mp3"), "wb") as out:
        out.write(b"\0" * 1000)
    for i in range(files):
        name = os.path.join(big, "track %07d.mp3" % i)
        if links:
            os.symlink("../small.mp3", name)
        else:
            with open(name, "wb") as out:
                out.write(b"\0" * 100)
    # Listings of folders changed in the last seconds are not kept.
    time.sleep(2.5)
    return media


def measure(server, files, links, repetitions, whole_pass):
    workdir = tempfile.mkdtemp(prefix="kivo-largefolder-")
    proc = None
    try:
        media = make_folder(workdir, files, links)
        mediapair.make_namespace(mediapair.NS, mediapair.ADDRESS)
        proc = mediapair.start_ours(server, workdir, media)
        pid = proc.proc.pid
        row = {"files": files, "kind": "links" if links else "files", "start": memory(pid)}
        url = mediapair.control_url(mediapair.NS, "http://127.0.0.1:%d/upnp/rootdevice.xml" % mediapair.OURS_PORT)
        row["root first"] = in_ns_self("--once", url, "0")[0]
        row["root again"] = in_ns_self("--once", url, "0")[0]
        row["listed"] = memory(pid)
        big_id, count = mediapair.folder_id(mediapair.NS, url, "0", "big")
        if count != files:
            raise RuntimeError("the big folder counts %d entries, not %d" % (count, files))
        starts = [0, files // 2, files - PAGE]
        row["pages"] = in_ns_self("--pages", url, big_id, ",".join(map(str, starts)), str(repetitions))
        row["pass"] = float(mediapair.run(mediapair.in_ns(
            mediapair.NS, [sys.executable, mediapair.__file__, "--browse", url, big_id])).split()[0]) \
            if whole_pass else float("nan")
        row["paged"] = memory(pid)
        return row
    finally:
        if proc:
            proc.stop()
        subprocess.run(["ip", "netns", "del", mediapair.NS], stderr=subprocess.DEVNULL)
        shutil.rmtree(workdir, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server")
    parser.add_argument("--files", type=int, nargs="+", default=[10000, 100000])
    parser.add_argument("--links", type=int, nargs="*", default=[20000])
    parser.add_argument("--repetitions", type=int, default=7)
    parser.add_argument("--pages", nargs=4)
    parser.add_argument("--once", nargs=2)
    parser.add_argument("--no-pass", action="store_true", help="leave out the pass through the whole folder")
    args = parser.parse_args()
    if args.pages:
        url, object_id, starts, repetitions = args.pages
        print(" ".join("%.6f" % t for t in time_pages(url, object_id, [int(s) for s in starts.split(",")],
                                                       int(repetitions))))
        return
    if args.once:
        print("%.6f" % timed_browse(*args.once))
        return
    if os.geteuid() != 0 or not shutil.which("curl"):
        print("large folder left out: it needs root and curl")
        return
    rows = [measure(args.server, files, False, args.repetitions, not args.no_pass) for files in args.files]
    rows += [measure(args.server, links, True, args.repetitions, not args.no_pass) for links in args.links]
    print("%-14s %9s %9s %9s %9s %9s %9s  %s" % ("entries", "root 1st", "root", "page 0", "page mid",
                                                 "page end", "all pages", "server MB: RSS at start, listed, paged (peak)"))
    for row in rows:
        print("%-14s %8.1fms %8.1fms %8.1fms %8.1fms %8.1fms %8.2fs  %.1f, %.1f, %.1f (%.1f)" % (
            "%d %s" % (row["files"], row["kind"]), row["root first"] * 1e3, row["root again"] * 1e3,
            row["pages"][0] * 1e3, row["pages"][1] * 1e3, row["pages"][2] * 1e3, row["pass"], row["start"][0], row["listed"][0],
            row["paged"][0], row["paged"][1]))
    print("load average: %.2f %.2f %.2f on %d cores" % (os.getloadavg() + (os.cpu_count(),)))


if __name__ == "__main__":
    main()
