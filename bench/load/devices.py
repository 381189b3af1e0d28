#!/usr/bin/env python3
"""Careless and hostile LAN peers against the device programs, each run in a
network namespace of its own (lo only, multicast routed over it), and what
a well-behaved control point saw meanwhile.

    bench/load/devices.py [--bin DIR] [--seconds N] [--soak N] [--only NAME]

DIR holds the lampdemo and contenthostdemo programs (default: the Release
build, build/release/samples). Needs root for the namespace. For each case
it prints the load, the latency of the well-behaved client, and the
device's resident memory (peak during the case), descriptors and threads
before, during (at the peak) and after the case.
"""

import argparse
import asyncio
import multiprocessing
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
HOST = "127.0.0.1"
PORT = 8000
GROUP = ("239.255.255.250", 1900)
DEAD_CALLBACK = "<http://127.0.0.1:9/dead>"  # nothing listens: refused


# --- the device process -------------------------------------------------------

def proc_stats(pid):
    rss = threads = 0
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
            elif line.startswith("Threads:"):
                threads = int(line.split()[1])
    return rss, len(os.listdir("/proc/%d/fd" % pid)), threads


class Sampler:
    """Samples the device every 100 ms while a case runs; keeps the peak."""

    def __init__(self, pid):
        self.pid = pid
        self.before = proc_stats(pid)
        self.peak = self.before
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop.wait(0.1):
            try:
                now = proc_stats(self.pid)
            except OSError:
                return
            self.peak = tuple(max(a, b) for a, b in zip(self.peak, now))

    def finish(self, settle=2.0):
        self._stop.set()
        self._thread.join()
        time.sleep(settle)
        after = proc_stats(self.pid)
        return "RSS kB %d/%d/%d, fds %d/%d/%d, threads %d/%d/%d (before/peak/after)" % (
            self.before[0], self.peak[0], after[0], self.before[1], self.peak[1], after[1], self.before[2],
            self.peak[2], after[2])


class Device:
    """A device program copied beside its settings, started in this
    namespace and stopped by its process id."""

    def __init__(self, program, settings):
        self.dir = tempfile.mkdtemp(prefix="kivo-load-device-")
        name = os.path.basename(program)
        shutil.copy(program, os.path.join(self.dir, name))
        with open(os.path.join(self.dir, name + ".properties"), "w") as out:
            out.write("\n".join(settings) + "\n")
        self.proc = subprocess.Popen([os.path.join(self.dir, name)], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, cwd=self.dir)
        deadline = time.time() + 30
        while True:
            try:
                # The description is where the device's search answer says.
                with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                    s.bind((HOST, 0))
                    s.settimeout(2)
                    s.sendto(search_request(1, "upnp:rootdevice"), GROUP)
                    answer = s.recvfrom(4096)[0].decode("latin-1")
                location = re.search(r"(?i)\r\nLOCATION: *http://[^/]+(\S*)", answer).group(1)
                self.description = http("GET", location, timeout=2)[2].decode("utf-8", "replace")
                break
            except OSError:
                if time.time() > deadline or self.proc.poll() is not None:
                    raise RuntimeError("%s did not start" % name)
                time.sleep(0.2)

    def service(self, kind):
        """(control URL, event URL, service type) of the first service whose
        type contains kind."""
        for block in re.findall(r"<service>(.*?)</service>", self.description, re.S):
            stype = re.search(r"<serviceType>(.*?)</serviceType>", block).group(1)
            if kind in stype:
                return (re.search(r"<controlURL>(.*?)</controlURL>", block).group(1),
                        re.search(r"<eventSubURL>(.*?)</eventSubURL>", block).group(1), stype)
        raise RuntimeError("no %s service" % kind)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


# --- clients --------------------------------------------------------------------

def http(method, path, headers=(), body=b"", timeout=10, source=None):
    """One request on a new connection, from the source address when given
    (another host, as far as the device can tell): (status, headers text,
    body)."""
    with socket.create_connection((HOST, PORT), timeout=timeout,
                                  source_address=(source, 0) if source else None) as s:
        head = "%s %s HTTP/1.1\r\nHost: %s:%d\r\nConnection: close\r\n" % (method, path, HOST, PORT)
        head += "".join("%s: %s\r\n" % h for h in headers)
        if body:
            head += "Content-Length: %d\r\n" % len(body)
        s.sendall(head.encode() + b"\r\n" + body)
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    return int(head.split()[1]), head.decode("latin-1"), rest


def soap(control, stype, action, args=""):
    body = ('<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
            's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body><u:%s xmlns:u="%s">%s'
            '</u:%s></s:Body></s:Envelope>' % (action, stype, args, action)).encode()
    return [("Content-Type", 'text/xml; charset="utf-8"'), ("SOAPACTION", '"%s#%s"' % (stype, action))], body


def percentile(values, q):
    values = sorted(values)
    return values[min(len(values) - 1, int(q * len(values)))] * 1000 if values else float("nan")


class WellBehaved(threading.Thread):
    """One request (a callable) every interval seconds until stopped;
    counts successes and keeps their latencies."""

    def __init__(self, call, interval=0.2):
        super().__init__(daemon=True)
        self.call, self.interval = call, interval
        self.ok = self.failed = 0
        self.latencies = []
        self.stopping = threading.Event()
        self.start()

    def run(self):
        while not self.stopping.is_set():
            start = time.monotonic()
            try:
                if self.call():
                    self.ok += 1
                    self.latencies.append(time.monotonic() - start)
                else:
                    self.failed += 1
            except (OSError, ValueError, IndexError):
                self.failed += 1
            self.stopping.wait(self.interval)

    def finish(self):
        self.stopping.set()
        self.join()
        return "well-behaved client: ok %d failed %d p50 %.1f ms p99 %.1f ms max %.1f ms" % (
            self.ok, self.failed, percentile(self.latencies, 0.5), percentile(self.latencies, 0.99),
            max(self.latencies, default=float("nan")) * 1000)


async def status_of(request, timeout):
    """Sends request on a new connection; the answer's status code, or what
    went wrong."""
    try:
        reader, writer = await asyncio.wait_for(asyncio.open_connection(HOST, PORT), timeout)
        writer.write(request)
        line = await asyncio.wait_for(reader.readline(), timeout)
        writer.close()
        return line.split()[1].decode() if line else "closed"
    except (OSError, asyncio.TimeoutError, IndexError):
        return "error"


def report(name, load, client, sampler):
    print("[%s] %s" % (name, load))
    print("    " + client.finish())
    print("    " + sampler.finish())
    sys.stdout.flush()


# --- the cases --------------------------------------------------------------------

class CallbackServer(threading.Thread):
    """A control point's event callback on host: answers every NOTIFY with
    200."""

    def __init__(self, host):
        super().__init__(daemon=True)
        self.sock = socket.socket()
        self.sock.bind((host, 0))
        self.sock.listen(64)
        self.url = "<http://%s:%d/cb>" % self.sock.getsockname()
        self.start()

    def run(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            with conn:
                conn.settimeout(2)
                try:
                    conn.recv(65536)
                    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                except OSError:
                    pass


# The well-behaved control point of the subscription flood sits on another
# host than the flooding one: another loopback address. Its callback listens
# there too, as a device takes only callbacks on the subscriber's own host.
OTHER_HOST = "127.0.0.2"


def case_gena_dead(device, args):
    _, event, _ = device.service(device.kind)
    callback = CallbackServer(OTHER_HOST)

    def subscribe_and_leave():
        status, head, _ = http("SUBSCRIBE", event, [("CALLBACK", callback.url), ("NT", "upnp:event"),
                                                    ("TIMEOUT", "Second-300")], source=OTHER_HOST)
        if status != 200:
            return False
        sid = re.search(r"(?i)\r\nSID: *(\S+)", head).group(1)
        http("UNSUBSCRIBE", event, [("SID", sid)], source=OTHER_HOST)
        return True

    sampler = Sampler(device.proc.pid)
    client = WellBehaved(subscribe_and_leave, 1.0)
    statuses = {}

    async def dead(stop):
        request = ("SUBSCRIBE %s HTTP/1.1\r\nHost: d\r\nCALLBACK: %s\r\nNT: upnp:event\r\n"
                   "TIMEOUT: Second-1800\r\nConnection: close\r\n\r\n" % (event, DEAD_CALLBACK)).encode()
        while time.monotonic() < stop:
            code = await status_of(request, 10)
            statuses[code] = statuses.get(code, 0) + 1
            await asyncio.sleep(0.05)

    async def all_dead():
        stop = time.monotonic() + max(args.seconds, 75)
        await asyncio.gather(*[dead(stop) for _ in range(16)])

    asyncio.run(all_dead())
    report("gena dead subscribers", "SUBSCRIBE with refused callbacks from 16 loops on one host for %d s: %s" %
           (max(args.seconds, 75), statuses), client, sampler)


def _serve_callbacks(hosts, pipe):
    """The body of one receiver process of LiveCallbacks: a callback per
    host on an asyncio loop of its own; sends the URLs, then, once asked,
    the SEQ values each callback got."""
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    seqs = [[] for _ in hosts]

    async def serve(key, reader, writer):
        try:
            while True:
                head = await reader.readuntil(b"\r\n\r\n")
                length = re.search(rb"(?i)\r\ncontent-length: *(\d+)", head)
                if length:
                    await reader.readexactly(int(length.group(1)))
                seq = re.search(rb"(?i)\r\nSEQ: *(\d+)", head)
                if seq:
                    seqs[key].append(int(seq.group(1)))
                writer.write(b"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")
                await writer.drain()
        except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, OSError):
            pass
        writer.close()

    urls = []
    for key, host in enumerate(hosts):
        server = loop.run_until_complete(
            asyncio.start_server(lambda r, w, key=key: serve(key, r, w), host, 0))
        urls.append((host, "<http://%s:%d/cb>" % (host, server.sockets[0].getsockname()[1])))
    pipe.send(urls)
    loop.add_reader(pipe.fileno(), loop.stop)
    loop.run_forever()
    pipe.recv()
    pipe.send(seqs)


class LiveCallbacks:
    """Event callbacks of well-behaved control points: each answers every
    NOTIFY with 200 at once and keeps the SEQ values it got. They run in
    receiver processes of their own, a few callbacks each, so that they keep
    up with the device whatever this process does: a gap in SEQ is then the
    device's, not a receiver's that fell behind."""

    def __init__(self, hosts, per_process=25):
        context = multiprocessing.get_context("spawn")
        self.urls, self._receivers = [], []
        for first in range(0, len(hosts), per_process):
            ours, theirs = context.Pipe()
            process = context.Process(target=_serve_callbacks, args=(hosts[first:first + per_process], theirs),
                                      daemon=True)
            process.start()
            self._receivers.append((process, ours))
        for _, pipe in self._receivers:
            self.urls.extend(pipe.recv())

    def finish(self):
        """Ends the receivers; the SEQ values of each callback, in the order
        of urls."""
        seqs = []
        for process, pipe in self._receivers:
            pipe.send("stop")
            seqs.extend(pipe.recv())
            process.join(10)
        return seqs


class SlowCallbacks:
    """Callbacks that cost a device a worker each: dead ones (a listening
    socket whose queue is full, so a connection is never answered, as with a
    host that is gone) or trickling ones (they take the NOTIFY, answer 200 and
    then a body of 100000 bytes at a byte every 2 s)."""

    def __init__(self, hosts, kind):
        self.sockets, self.urls = [], []
        self.stopping = threading.Event()
        for host in hosts:
            sock = socket.socket()
            sock.bind((host, 0))
            if kind == "dead":
                sock.listen(0)
                filler = socket.create_connection(sock.getsockname())
                self.sockets.append(filler)
            else:
                sock.listen(64)
                threading.Thread(target=self._trickle, args=(sock,), daemon=True).start()
            self.sockets.append(sock)
            self.urls.append((host, "<http://%s:%d/cb>" % sock.getsockname()))

    def _trickle(self, sock):
        def one(conn):
            with conn:
                try:
                    conn.recv(65536)
                    conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")
                    while not self.stopping.wait(2):
                        conn.sendall(b"x")
                except OSError:
                    pass

        while not self.stopping.is_set():
            try:
                conn, _ = sock.accept()
            except OSError:
                return
            threading.Thread(target=one, args=(conn,), daemon=True).start()

    def close(self):
        self.stopping.set()
        for sock in self.sockets:
            sock.close()


def case_gena_slow_subscribers(device, args):
    """Live subscribers beside dead or trickling ones while the light's Status
    changes 10 times a second: each live one should get every event, with no
    gap in SEQ. Each row with dead or trickling subscribers follows a
    baseline with as many live ones and no others, in the same run: what
    the row loses beyond its baseline is what the dead cost."""
    control, event, stype = device.service("SwitchPower")
    seconds = max(args.seconds, 30)
    baselines = {}
    # Each subscriber subscribes from the address its callback listens on;
    # the subscribers spread over loopback addresses, as over hosts, so no
    # host passes its share.
    for name, dead, trickling, live in [("no dead, 16 live", 0, 0, 16), ("4 dead", 4, 0, 16),
                                        ("8 dead", 8, 0, 16), ("8 trickling", 0, 8, 16),
                                        ("no dead, 150 live", 0, 0, 150), ("50 dead of 200", 50, 0, 150)]:
        hosts = ["127.0.%d.%d" % (1 + i // 200, 2 + i % 200) for i in range(dead + trickling + live)]
        slow = SlowCallbacks(hosts[:dead], "dead")
        trickle = SlowCallbacks(hosts[dead:dead + trickling], "trickle")
        callbacks = LiveCallbacks(hosts[dead + trickling:])
        sids = []
        for host, url in slow.urls + trickle.urls + callbacks.urls:
            status, head, _ = http("SUBSCRIBE", event, [("CALLBACK", url), ("NT", "upnp:event"),
                                                        ("TIMEOUT", "Second-300")], source=host)
            if status == 200:
                sids.append((host, re.search(r"(?i)\r\nSID: *(\S+)", head).group(1)))
        sampler = Sampler(device.proc.pid)
        client = WellBehaved(lambda: http("POST", control, *soap(control, stype, "GetStatus"), timeout=30)[0] == 200)
        changes = 0
        start = time.monotonic()
        while time.monotonic() < start + seconds:
            value = changes % 2
            headers, body = soap(control, stype, "SetTarget", "<newTargetValue>%d</newTargetValue>" % value)
            http("POST", control, headers, body, timeout=10)
            changes += 1
            time.sleep(max(0, start + changes * 0.1 - time.monotonic()))
        time.sleep(2)
        all_seqs = callbacks.finish()
        got = sorted(len([s for s in seqs if s > 0]) for seqs in all_seqs)
        gaps = sum(1 for seqs in all_seqs for a, b in zip(seqs, seqs[1:]) if b != a + 1)
        for host, sid in sids:
            try:
                http("UNSUBSCRIBE", event, [("SID", sid)], source=host, timeout=2)
            except OSError:
                pass
        slow.close()
        trickle.close()
        if dead + trickling == 0:
            baselines[live] = (got[len(got) // 2], gaps)
            against = "baseline"
        else:
            median, base_gaps = baselines[live]
            against = "against the baseline of %d live: median events %+d, SEQ gaps %+d" % (
                live, got[len(got) // 2] - median, gaps - base_gaps)
        report("gena %s subscribers" % name,
               "%d Status changes in %d s, %d subscribed of %d; events per live subscriber min/median/max "
               "%d/%d/%d, SEQ gaps %d; %s" % (changes, seconds, len(sids), len(hosts), got[0], got[len(got) // 2],
                                              got[-1], gaps, against), client, sampler)


def search_request(mx, st="ssdp:all"):
    return ("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: %d\r\n"
            "ST: %s\r\n\r\n" % (mx, st)).encode()


def case_ssdp_flood(device, args):
    def search_once():
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind((HOST, 0))
            s.settimeout(3)
            s.sendto(search_request(1, "upnp:rootdevice"), GROUP)
            s.recvfrom(4096)
            return True

    sampler = Sampler(device.proc.pid)
    client = WellBehaved(search_once, 1.0)
    flood = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    flood.bind((HOST, 0))
    flood.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4 << 20)
    answers = [0]

    def count():
        flood.settimeout(0.5)
        end = time.monotonic() + 9
        while time.monotonic() < end:
            try:
                flood.recvfrom(4096)
                answers[0] += 1
            except socket.timeout:
                pass

    counter = threading.Thread(target=count)
    counter.start()
    request = search_request(5)
    start = time.monotonic()
    for i in range(10000):
        flood.sendto(request, GROUP)
        if i % 100 == 99:
            time.sleep(max(0, start + 2.0 * (i + 1) / 10000 - time.monotonic()))
    counter.join()
    flood.close()
    report("ssdp m-search flood", "10000 M-SEARCH ssdp:all (MX 5) from one socket in 2 s: %d answers" % answers[0],
           client, sampler)


def case_control_2000(device, args):
    control, _, stype = device.service(device.kind)
    headers, body = soap(control, stype, device.action)
    sampler = Sampler(device.proc.pid)
    client = WellBehaved(lambda: http("POST", control, headers, body, timeout=30)[0] == 200)
    statuses = {}

    request = ("POST %s HTTP/1.1\r\nHost: d\r\nConnection: close\r\nContent-Length: %d\r\n%s\r\n" % (
        control, len(body), "".join("%s: %s\r\n" % h for h in headers))).encode() + body

    async def one():
        code = await status_of(request, 60)
        statuses[code] = statuses.get(code, 0) + 1

    async def all_at_once():
        for _ in range(max(1, int(args.seconds / 4))):
            await asyncio.gather(*[one() for _ in range(2000)])

    start = time.monotonic()
    asyncio.run(all_at_once())
    report("control 2000 concurrent", "rounds of 2000 concurrent control requests in %.1f s: %s" %
           (time.monotonic() - start, statuses), client, sampler)


def send_body(control, headers, length, pieces):
    """POSTs a body of length bytes made of pieces; returns the status or
    what went wrong."""
    try:
        with socket.create_connection((HOST, PORT), timeout=60) as s:
            s.sendall(("POST %s HTTP/1.1\r\nHost: d\r\nConnection: close\r\nContent-Length: %d\r\n%s\r\n" % (
                control, length, "".join("%s: %s\r\n" % h for h in headers))).encode())
            sent = 0
            try:
                for piece in pieces:
                    s.sendall(piece)
                    sent += len(piece)
            except OSError:
                pass  # refused early: the answer may still be there
            reply = s.recv(4096)
            return (reply.split(b"\r\n")[0].decode() if reply else "closed") + " after %d of %d bytes" % (sent,
                                                                                                      length)
    except OSError as exc:
        return "%s after sending part" % type(exc).__name__


def case_big_bodies(device, args):
    control, _, stype = device.service(device.kind)
    headers, small = soap(control, stype, device.action)
    for name, length, pieces in [
        ("100 MiB SOAP body", 100 << 20, (b" " * (1 << 20) for _ in range(100))),
        ("100000-deep SOAP body", None, None),
    ]:
        if length is None:
            deep = (b'<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">'
                    b"<s:Body>" + b"<a>" * 100000 + b"</a>" * 100000 + b"</s:Body></s:Envelope>")
            length, pieces = len(deep), [deep]
        sampler = Sampler(device.proc.pid)
        client = WellBehaved(lambda: http("POST", control, headers, small, timeout=30)[0] == 200)
        time.sleep(0.5)
        results = [send_body(control, headers, length, pieces)]
        time.sleep(1)
        report(name, "one POST: %s" % results[0], client, sampler)


def case_media(device, args):
    control, _, stype = device.service("ContentDirectory")
    headers, browse = soap(control, stype, "Browse",
                           "<ObjectID>0</ObjectID><BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>"
                           "<StartingIndex>0</StartingIndex><RequestedCount>0</RequestedCount>"
                           "<SortCriteria></SortCriteria>")
    status, _, reply = http("POST", control, headers, browse, timeout=30)
    urls = re.findall(r"http://[^&<\"]+/[^&<\"]+\.mp3", reply.decode("utf-8", "replace"))
    if status != 200 or not urls:
        print("[media] Browse answered %d without media URLs; media cases skipped" % status)
        return
    path = "/" + urls[0].split("/", 3)[3]

    sampler = Sampler(device.proc.pid)
    client = WellBehaved(lambda: http("POST", control, headers, browse, timeout=30)[0] == 200)

    def slow_reader(stop):
        try:
            with socket.create_connection((HOST, PORT), timeout=30) as s:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                s.sendall(("GET %s HTTP/1.1\r\nHost: d\r\n\r\n" % path).encode())
                while time.monotonic() < stop:
                    if not s.recv(1024):
                        return
                    time.sleep(1)
        except OSError:
            pass

    stop = time.monotonic() + args.seconds
    readers = [threading.Thread(target=slow_reader, args=(stop,)) for _ in range(64)]
    for r in readers:
        r.start()
    for r in readers:
        r.join()
    report("media slow downloads", "64 downloads of %s read at 1 KiB/s for %d s" % (path, args.seconds), client,
           sampler)

    sampler = Sampler(device.proc.pid)
    client = WellBehaved(lambda: http("POST", control, headers, browse, timeout=30)[0] == 200)
    statuses = {}
    stop = time.monotonic() + args.seconds

    def browser():
        while time.monotonic() < stop:
            try:
                code = http("POST", control, headers, browse, timeout=30)[0]
            except OSError:
                code = "error"
            statuses[code] = statuses.get(code, 0) + 1

    browsers = [threading.Thread(target=browser) for _ in range(32)]
    for b in browsers:
        b.start()
    for b in browsers:
        b.join()
    report("media browse RequestedCount 0", "32 clients browsing back to back for %d s: %s" % (args.seconds,
                                                                                              statuses), client,
           sampler)


def case_soak(device, args):
    control, event, stype = device.service(device.kind)
    headers, body = soap(control, stype, device.action)
    sampler = Sampler(device.proc.pid)
    client = WellBehaved(lambda: http("POST", control, headers, body, timeout=30)[0] == 200)
    stop = time.monotonic() + args.soak
    counts = [0]
    rss = []

    def worker(i):
        while time.monotonic() < stop:
            try:
                if i % 4 == 0:
                    http("SUBSCRIBE", event, [("CALLBACK", DEAD_CALLBACK), ("NT", "upnp:event")], timeout=10)
                else:
                    http("POST", control, headers, body, timeout=10)
                counts[0] += 1
            except OSError:
                pass

    workers = [threading.Thread(target=worker, args=(i,)) for i in range(16)]
    for w in workers:
        w.start()
    while time.monotonic() < stop:
        time.sleep(min(10, max(0.1, stop - time.monotonic())))
        rss.append(proc_stats(device.proc.pid)[0])
    for w in workers:
        w.join()
    report("soak", "%d requests (control and dead subscriptions) from 16 clients in %d s; RSS kB every 10 s: %s" % (
        counts[0], args.soak, rss), client, sampler)


LIGHT_CASES = [("gena", case_gena_dead), ("gena slow", case_gena_slow_subscribers), ("ssdp", case_ssdp_flood), ("control", case_control_2000),
               ("bodies", case_big_bodies), ("soak", case_soak)]
MEDIA_CASES = [("gena", case_gena_dead), ("ssdp", case_ssdp_flood), ("control", case_control_2000),
               ("bodies", case_big_bodies), ("media", case_media), ("soak", case_soak)]


def device_settings(uid, extra=()):
    return ["http.port = %d" % PORT, "upnp.interface = lo", "upnp.device.uuid = %s" % uid,
            "upnp.device.friendlyName = load", "upnp.device.manufacturer = Kivo",
            "upnp.device.manufacturerURL = http://example.org/", "upnp.device.modelDescription = load",
            "upnp.device.modelName = load"] + list(extra)


def in_namespace(args):
    media = tempfile.mkdtemp(prefix="kivo-load-media-")
    with open(os.path.join(media, "big.mp3"), "wb") as out:
        out.truncate(64 << 20)
    try:
        # Each device's simplest evented service and an action without arguments.
        for program, cases, kind, action, extra in [
            ("lampdemo", LIGHT_CASES, "SwitchPower", "GetStatus", []),
            ("contenthostdemo", MEDIA_CASES, "ContentDirectory", "GetSystemUpdateID", ["media.path = %s" % media]),
        ]:
            for name, case in cases:
                if args.only and args.only not in name:
                    continue
                device = Device(os.path.join(args.bin, program, program), device_settings(uuid.uuid4(), extra))
                device.kind, device.action = kind, action
                try:
                    print("--- %s: %s" % (program, name))
                    case(device, args)
                finally:
                    device.stop()
    finally:
        shutil.rmtree(media, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bin", default=os.path.join(ROOT, "build/release/samples"))
    parser.add_argument("--seconds", type=float, default=20)
    parser.add_argument("--soak", type=float, default=600)
    parser.add_argument("--only", help="run only the cases whose name contains this")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inside:
        import resource
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
        in_namespace(args)
        return
    namespace = "kivolan%d" % os.getpid()
    subprocess.run(["ip", "netns", "add", namespace], check=True)
    try:
        for command in (["ip", "link", "set", "lo", "up"], ["ip", "link", "set", "lo", "multicast", "on"],
                        ["ip", "route", "add", "224.0.0.0/4", "dev", "lo", "src", "127.0.0.1"]):
            subprocess.run(["ip", "netns", "exec", namespace] + command, check=True)
        subprocess.run(["ip", "netns", "exec", namespace, sys.executable, os.path.abspath(__file__), "--inside",
                        "--bin", args.bin, "--seconds", str(args.seconds), "--soak", str(args.soak)] +
                       (["--only", args.only] if args.only else []), check=True)
    finally:
        subprocess.run(["ip", "netns", "del", namespace])


if __name__ == "__main__":
    main()
