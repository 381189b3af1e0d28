#!/usr/bin/env python3
"""Throughput of our HTTP server against nginx with a worker per core, both
answering "hello, world!" (13 octets) on 127.0.0.1, measured with wrk (4
threads) on 64 and on 1,000 kept-alive connections, interleaved and
repeated. Prints one row per connection count in the table format of
bench/run.sh: the speed is our requests per second over nginx's (median of
the repetitions), so 1 or more means we are at least as fast; wrk's errors
(connect, read, write, timeout, non-2xx answers) of every run are summed.

    bench/load/wrkpair.py [--server PATH] [--repetitions N] [--seconds S]
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import load  # noqa: E402

CONNECTIONS = (64, 1000)


def wrk(port, connections, seconds):
    """Requests per second and errors of one wrk run."""
    out = subprocess.run(["wrk", "-t4", "-c%d" % connections, "-d%ds" % seconds,
                          "http://%s:%d/hello.txt" % (load.HOST, port)],
                         capture_output=True, text=True, check=True).stdout
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    errors = sum(int(n) for n in re.findall(r"(?:connect|read|write|timeout) (\d+)", out))
    m = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    return rate, errors + (int(m.group(1)) if m else 0)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--server", default=os.path.join(root, "build/bench/bench/load/kivo_loadserver"))
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--seconds", type=int, default=3)
    args = parser.parse_args()
    if not shutil.which("wrk") or not shutil.which("nginx"):
        print("wrk pair left out: wrk or nginx is not installed (./test.sh installs them)")
        return
    import resource
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    workdir = tempfile.mkdtemp(prefix="kivo-wrk-nginx-")
    ours_port, nginx_port = load.free_port(), load.free_port()
    ours = load.Process([args.server, "http", str(ours_port)], ready="ready")
    nginx = None
    try:
        nginx = load.start_nginx(nginx_port, workdir, workers="auto")
        for connections in CONNECTIONS:
            rates = {"ours": [], "nginx": []}
            errors = {"ours": 0, "nginx": 0}
            for _ in range(args.repetitions):
                for who, port in (("ours", ours_port), ("nginx", nginx_port)):
                    rate, failed = wrk(port, connections, args.seconds)
                    rates[who].append(rate)
                    errors[who] += failed
            ours_rate, nginx_rate = statistics.median(rates["ours"]), statistics.median(rates["nginx"])
            print("%-26s %-26s %-12s %8.2f %8s   (%.0f vs %.0f requests/s, errors %d vs %d)" % (
                "HTTPServer/wrk-4t-%dc" % connections, "server", "nginx", ours_rate / nginx_rate, "",
                ours_rate, nginx_rate, errors["ours"], errors["nginx"]))
            sys.stdout.flush()
    finally:
        ours.stop()
        if nginx:
            nginx.stop()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
