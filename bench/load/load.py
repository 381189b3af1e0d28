#!/usr/bin/env python3
"""Runs abusive clients against our servers on 127.0.0.1 and prints, per
attack, what the attackers got (served requests, errors, p99) and what a
normal client saw meanwhile (answers, errors, p50/p99/max latency).

    bench/load/load.py [--server PATH] [--nginx] [--seconds N] [--only NAME]

PATH is the kivo_loadserver of a Release build (default:
build/release/bench/load/kivo_loadserver). With --nginx the HTTP attacks
run against an nginx started with its own configuration on loopback too.
Everything stays on 127.0.0.1 and every process started here is stopped at
the end.
"""

import argparse
import asyncio
import json
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HOST = "127.0.0.1"
REQUEST = b"GET / HTTP/1.1\r\nHost: load\r\n\r\n"


def free_port():
    with socket.socket() as s:
        s.bind((HOST, 0))
        return s.getsockname()[1]


def percentile(values, q):
    if not values:
        return float("nan")
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))]


def wait_for_port(port, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            socket.create_connection((HOST, port), timeout=0.5).close()
            return
        except OSError:
            time.sleep(0.05)
    raise RuntimeError("nothing listens on port %d" % port)


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def fd_count(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


# --- HTTP clients ---------------------------------------------------------

async def read_answer(reader):
    """One answer with a Content-Length; returns its status line."""
    head = await reader.readuntil(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n"):
        if line.lower().startswith(b"content-length:"):
            length = int(line.split(b":")[1])
    await reader.readexactly(length)
    return head.split(b"\r\n")[0], b"connection: close" in head.lower()


class Tally:
    def __init__(self):
        self.served = 0
        self.errors = 0
        self.latencies = []

    def line(self, who):
        return "%s: served %d errors %d p50 %.1f ms p99 %.1f ms max %.1f ms" % (
            who, self.served, self.errors, percentile(self.latencies, 0.5) * 1000,
            percentile(self.latencies, 0.99) * 1000, max(self.latencies, default=float("nan")) * 1000)


async def normal_client(port, stop, tally, timeout=5.0, request=REQUEST):
    """A new client every 100 ms: connect, one request, close."""
    while not stop.is_set():
        start = time.monotonic()
        try:
            reader, writer = await asyncio.wait_for(asyncio.open_connection(HOST, port), timeout)
            writer.write(request)
            status, _ = await asyncio.wait_for(read_answer(reader), timeout - (time.monotonic() - start))
            writer.close()
            if b" 200 " in status:
                tally.served += 1
                tally.latencies.append(time.monotonic() - start)
            else:
                tally.errors += 1
        except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
            tally.errors += 1
        await asyncio.sleep(0.1)


async def reconnect(port, tally):
    """A new connection, or (None, None) after a short pause when the server
    refuses it (counted as an error)."""
    try:
        return await asyncio.wait_for(asyncio.open_connection(HOST, port), 5)
    except (OSError, asyncio.TimeoutError):
        tally.errors += 1
        await asyncio.sleep(0.05)
        return None, None


async def keepalive_client(port, stop, tally, idle):
    """Requests on one kept-alive connection, back to back, or one and then
    silence; reconnects when the server closes."""
    while not stop.is_set():
        reader, writer = await reconnect(port, tally)
        if writer is None:
            continue
        try:
            while not stop.is_set():
                start = time.monotonic()
                writer.write(REQUEST)
                status, closing = await asyncio.wait_for(read_answer(reader), 10)
                tally.served += 1
                tally.latencies.append(time.monotonic() - start)
                if closing:
                    break
                if idle:
                    # Held open until the server lets go of it.
                    await reader.read(1)
                    break
        except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
            tally.errors += 1
        writer.close()


# The head of a request whose body a slow client then trickles in: sized, or
# chunked (the head and the size line of one chunk of 100,000 bytes).
SLOW_BODY_HEAD = b"POST / HTTP/1.1\r\nHost: load\r\nContent-Length: 100000\r\n\r\n"
SLOW_CHUNKED_BODY_HEAD = b"POST / HTTP/1.1\r\nHost: load\r\nTransfer-Encoding: chunked\r\n\r\n186a0\r\n"


async def trickling_client(port, stop, tally, gap, prefix=b"", data=REQUEST):
    """Sends prefix at once, then data a byte every gap seconds (nothing if
    gap is None); reconnects when the server closes."""
    while not stop.is_set():
        reader, writer = await reconnect(port, tally)
        if writer is None:
            continue
        try:
            if prefix:
                writer.write(prefix)
                await writer.drain()
            for i in range(len(data)):
                if stop.is_set():
                    break
                if gap is None:
                    await asyncio.wait_for(reader.read(1), 60)
                    break
                writer.write(data[i:i + 1])
                await writer.drain()
                try:
                    answer = await asyncio.wait_for(reader.read(1), gap)
                    if not answer:
                        break
                except asyncio.TimeoutError:
                    pass
            tally.served += 1
        except (OSError, asyncio.TimeoutError):
            tally.errors += 1
        writer.close()


async def stalled_reader(port, stop, tally):
    """Asks for a large answer and never reads it."""
    while not stop.is_set():
        try:
            reader, writer = await asyncio.wait_for(asyncio.open_connection(HOST, port), 5)
            writer.write(b"GET /large HTTP/1.1\r\nHost: load\r\n\r\n")
            sock = writer.get_extra_info("socket")
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            while not stop.is_set() and not reader.at_eof():
                await asyncio.sleep(0.2)
            tally.served += 1
            writer.close()
        except (OSError, asyncio.TimeoutError):
            tally.errors += 1
            await asyncio.sleep(0.1)


async def attack(port, seconds, make_attackers, share, count):
    """This process's share of an attack (share -1: the normal client)."""
    stop = asyncio.Event()
    tally = Tally()
    if share < 0:
        await asyncio.sleep(1.0)  # the attack settles first
        tasks = [asyncio.ensure_future(normal_client(port, stop, tally))]
    else:
        tasks = [asyncio.ensure_future(c) for c in make_attackers(port, stop, tally, count)]
        await asyncio.sleep(1.0)
    await asyncio.sleep(seconds)
    stop.set()
    await asyncio.sleep(0.2)
    for task in tasks:
        task.cancel()
    await asyncio.gather(*tasks, return_exceptions=True)
    return tally


def run_attack(port, seconds, name, processes=4):
    """Attackers spread over a few processes and the normal client in one of
    its own, so that no client's own event loop shows in its latencies."""
    def child(share, count):
        return subprocess.Popen([sys.executable, os.path.abspath(__file__), "--attack", name, "--port", str(port),
                                 "--share", str(share), "--count", str(count), "--seconds", str(seconds)],
                                stdout=subprocess.PIPE, text=True)
    count = HTTP_ATTACKS[name][0]
    children = [child(i, count // processes) for i in range(processes)] + [child(-1, 1)]
    results = [json.loads(c.communicate()[0]) for c in children]
    attackers, normal = Tally(), Tally()
    for r in results[:-1]:
        attackers.served += r["served"]
        attackers.errors += r["errors"]
        attackers.latencies += r["latencies"]
    normal.served, normal.errors, normal.latencies = results[-1]["served"], results[-1]["errors"], results[-1][
        "latencies"]
    return attackers, normal


# name: (clients, how to make them)
HTTP_ATTACKS = {
    "keepalive-busy-1000": (1000, lambda port, stop, t, n: [keepalive_client(port, stop, t, False) for _ in range(n)]),
    "keepalive-idle-1000": (1000, lambda port, stop, t, n: [keepalive_client(port, stop, t, True) for _ in range(n)]),
    "slow-headers-500": (500, lambda port, stop, t, n: [trickling_client(port, stop, t, 1.0) for _ in range(n)]),
    "silent-500": (500, lambda port, stop, t, n: [trickling_client(port, stop, t, None) for _ in range(n)]),
    "slow-bodies-500": (500, lambda port, stop, t, n: [
        trickling_client(port, stop, t, 1.0, SLOW_BODY_HEAD, b"b" * 100000) for _ in range(n)]),
    "slow-chunked-bodies-500": (500, lambda port, stop, t, n: [
        trickling_client(port, stop, t, 1.0, SLOW_CHUNKED_BODY_HEAD, b"b" * 100000) for _ in range(n)]),
    "stalled-readers-32": (32, lambda port, stop, t, n: [stalled_reader(port, stop, t) for _ in range(n)]),
}


# --- servers ----------------------------------------------------------------

class Process:
    def __init__(self, args, ready=None, cwd=None):
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, cwd=cwd,
                                     start_new_session=True)
        self.lines = []
        if ready:
            while True:
                line = self.proc.stdout.readline()
                if not line:
                    raise RuntimeError("%s ended early" % args[0])
                self.lines.append(line.strip())
                if line.strip() == ready:
                    break

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def nginx_conf(workdir, workers, server, http_extra=""):
    """Writes an nginx configuration whose files stay in workdir, with one
    server block (its body given) and the http lines given; returns its path."""
    conf = os.path.join(workdir, "nginx.conf")
    with open(conf, "w") as out:
        out.write("""
daemon off;
user root;
worker_processes %(workers)s;
pid %(dir)s/nginx.pid;
error_log %(dir)s/error.log;
events { worker_connections 8192; }
http {
    access_log off;
    keepalive_requests 1000000;
    client_body_temp_path %(dir)s/body;
    proxy_temp_path %(dir)s/proxy;
    fastcgi_temp_path %(dir)s/fastcgi;
    uwsgi_temp_path %(dir)s/uwsgi;
    scgi_temp_path %(dir)s/scgi;
%(extra)s    server {
%(server)s
    }
}
""" % {"dir": workdir, "workers": workers, "server": server, "extra": http_extra})
    return conf


def start_nginx(port, workdir, workers=2, taskset=None):
    """nginx on 127.0.0.1:port, pinned to the CPUs listed in taskset when
    given ("8,9,10,11"); its workers inherit the pinning."""
    with open(os.path.join(workdir, "large"), "wb") as large:
        large.truncate(64 * 1024 * 1024)
    conf = nginx_conf(workdir, workers, """        listen %(host)s:%(port)d backlog=1024;
        root %(dir)s;
        location = / { return 200 "ok"; }
        location = /hello.txt { default_type text/plain; return 200 "hello, world!"; }""" % {
        "dir": workdir, "host": HOST, "port": port})
    proc = Process((["taskset", "-c", taskset] if taskset else []) + ["nginx", "-c", conf, "-p", workdir])
    wait_for_port(port)
    return proc


def run_http(args, label, start_server):
    port = free_port()
    server = start_server(port)
    try:
        wait_for_port(port)
        for name in HTTP_ATTACKS:
            if args.only and args.only not in name:
                continue
            attackers, normal = run_attack(port, args.seconds, name)
            print("[%s] %s" % (label, name))
            print("    " + attackers.line("attackers"))
            print("    " + normal.line("normal client"))
            sys.stdout.flush()
            time.sleep(1)
    finally:
        server.stop()


DROVIK_HELO = bytes([0x48, 0x45, 0x4C, 0x4F, 0, 0, 0, 0, 0, 1, 0, 4, 1, 0, 0, 0])
# How long a client of the library waits for the server's HELO.
DROVIK_HANDSHAKE_SECONDS = 4


async def drovik_silent_round(args, port, peers):
    """Opens the peers all at once, each sending its HELO and then nothing,
    runs the probe (a normal client's calls, each on a new connection) while
    they stay, and tells how many peers got no HELO within the handshake
    time-out of a client and how many the server still kept open after the
    probe."""

    async def peer():
        try:
            reader, writer = await asyncio.wait_for(asyncio.open_connection(HOST, port), 10)
        except (OSError, asyncio.TimeoutError):
            return None, False
        writer.write(DROVIK_HELO)
        try:
            await asyncio.wait_for(reader.readexactly(len(DROVIK_HELO)), DROVIK_HANDSHAKE_SECONDS)
            return (reader, writer), True
        except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
            return (reader, writer), False

    results = await asyncio.gather(*[peer() for _ in range(peers)])
    await asyncio.sleep(0.5)
    probe = await asyncio.create_subprocess_exec(args.server, "drovik-probe", str(port), "20",
                                                 stdout=asyncio.subprocess.PIPE, stderr=asyncio.subprocess.PIPE)
    out, _ = await asyncio.wait_for(probe.communicate(), 300)
    streams = [stream for stream, _ in results if stream]
    still_open = sum(1 for reader, _ in streams if not reader.at_eof())
    for _, writer in streams:
        writer.close()
    print("[drovik] %d peers silent after HELO, opened at once: %d got no HELO within %d s, %d still open "
          "after the probe" % (peers, sum(1 for _, answered in results if not answered), DROVIK_HANDSHAKE_SECONDS,
                               still_open))
    print("    normal client: " + out.decode().strip())
    sys.stdout.flush()


def run_drovik(args):
    port = free_port()
    server = Process([args.server, "drovik", str(port)], ready="ready")
    try:
        for peers in (16, 200, 1000, 2000):
            asyncio.run(drovik_silent_round(args, port, peers))
            time.sleep(1)
    finally:
        server.stop()


async def gena_flood(port, path, total, connections):
    """Bogus eventing requests on kept-alive connections: renewals of
    made-up SIDs, subscriptions to a callback that never answers, NOTIFYs
    for unknown SIDs and malformed ones."""
    kinds = [
        b"SUBSCRIBE %s HTTP/1.1\r\nHost: d\r\nSID: uuid:%d\r\nTIMEOUT: Second-infinite\r\n\r\n",
        b"SUBSCRIBE %s HTTP/1.1\r\nHost: d\r\nCALLBACK: <http://127.0.0.1:9/%d>\r\nNT: upnp:event\r\n"
        b"TIMEOUT: Second-infinite\r\n\r\n",
        b"NOTIFY %s HTTP/1.1\r\nHost: d\r\nSID: uuid:%d\r\nNT: upnp:event\r\nNTS: upnp:propchange\r\n"
        b"Content-Length: 0\r\n\r\n",
        b"SUBSCRIBE %s HTTP/1.1\r\nHost: d\r\nSID: nonsense-%d\r\n\r\n",
    ]
    statuses = {}
    sent = [0]

    async def worker():
        reader = writer = None
        while sent[0] < total:
            n = sent[0]
            sent[0] += 1
            if writer is None:
                reader, writer = await asyncio.open_connection(HOST, port)
            writer.write(kinds[n % len(kinds)] % (path.encode(), n))
            try:
                status, closing = await asyncio.wait_for(read_answer(reader), 10)
                code = status.split(b" ")[1].decode()
            except (OSError, asyncio.TimeoutError, asyncio.IncompleteReadError):
                code, closing = "error", True
            statuses[code] = statuses.get(code, 0) + 1
            if closing:
                writer.close()
                writer = None
        if writer:
            writer.close()

    await asyncio.gather(*[worker() for _ in range(connections)])
    return statuses


def run_gena(args):
    port = free_port()
    server = Process([args.server, "gena", str(port)], ready="ready")
    try:
        path = [l.split(" ", 2)[2] for l in server.lines if l.startswith("event path")][0]
        pid = server.proc.pid
        rss = [rss_kb(pid)]
        for step in range(5):
            statuses = asyncio.run(gena_flood(port, path, 20000, 8))
            rss.append(rss_kb(pid))
        print("[gena] 100000 bogus requests in 5 rounds, last round's answers: %s" % statuses)
        print("    RSS kB before and after each round: %s; descriptors: %d" % (rss, fd_count(pid)))
        normal = Tally()
        stop = asyncio.Event()

        async def probe():
            task = asyncio.ensure_future(
                normal_client(port, stop, normal, request=b"HEAD / HTTP/1.1\r\nHost: d\r\n\r\n"))
            await asyncio.sleep(3)
            stop.set()
            await task

        asyncio.run(probe())
        print("    " + normal.line("normal client (HEAD)"))
    finally:
        server.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--server", default=os.path.join(root, "build/release/bench/load/kivo_loadserver"))
    parser.add_argument("--nginx", action="store_true", help="attack nginx as well")
    parser.add_argument("--seconds", type=float, default=8)
    parser.add_argument("--only", help="run only the attacks whose name contains this")
    # A child's part of an attack; prints its tally as JSON.
    parser.add_argument("--attack", help=argparse.SUPPRESS)
    parser.add_argument("--port", type=int, help=argparse.SUPPRESS)
    parser.add_argument("--share", type=int, help=argparse.SUPPRESS)
    parser.add_argument("--count", type=int, help=argparse.SUPPRESS)
    args = parser.parse_args()
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    if args.attack:
        tally = asyncio.run(attack(args.port, args.seconds, HTTP_ATTACKS[args.attack][1], args.share, args.count))
        print(json.dumps({"served": tally.served, "errors": tally.errors, "latencies": tally.latencies}))
        return

    targets = [
        ("ours, default parameters", lambda port: Process([args.server, "http", str(port)], ready="ready")),
        ("ours, 64 threads, queue 2048",
         lambda port: Process([args.server, "http", str(port), "64", "2048"], ready="ready")),
    ]
    workdir = None
    if args.nginx:
        if not shutil.which("nginx"):
            sys.exit("nginx is not installed (apt-get install nginx-light)")
        workdir = tempfile.mkdtemp(prefix="kivo-load-nginx-")
        targets.append(("nginx", lambda port: start_nginx(port, workdir)))
    try:
        for label, start in targets:
            run_http(args, label, start)
        if not args.only or "drovik" in args.only:
            run_drovik(args)
        if not args.only or "gena" in args.only:
            run_gena(args)
    finally:
        if workdir:
            shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
