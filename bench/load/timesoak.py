#!/usr/bin/env python3
"""Soaks the time server with many time clients and prints how its memory
and descriptors move, and how many wake-up events went missing.

    bench/load/timesoak.py [--server PATH] [--client PATH] [--clients N]
                           [--minutes M] [--kill-share F]

The server is clockservicedemo, the clients clockcallerdemo (default: those
of a Release build in build/release/samples). N client slots (default 500)
each run one client after the other; every minute a share F of the running
clients (default 0.1) is killed with SIGKILL, as a crashed client goes. A
client that was not killed and printed no "WakeUp: " line missed the event
it asked for. Once the time is up the clients are stopped, and the server is
watched until its subscriptions have expired (the server's subscription
time-out, 60 seconds) and the threads the clients kept busy have ended (10
seconds idle in the TCP server, then the connection pool's idle time, 60
seconds), and a little: its descriptors should be back where they were
before the first client came, and its resident memory near there (what the
C library keeps of the freed memory stays).

The server listens on port 7777 as it always does; the clients talk to it
on 127.0.0.1. Every process started here is stopped at the end.
"""

import argparse
import os
import random
import signal
import subprocess
import sys
import time

SETTLE_SECONDS = 100
SAMPLE_SECONDS = 10


def resident_kilobytes(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def slope_per_hour(samples):
    """The least-squares growth of (seconds, value) samples, per hour."""
    if len(samples) < 2:
        return 0.0
    n = len(samples)
    mean_t = sum(t for t, _ in samples) / n
    mean_v = sum(v for _, v in samples) / n
    var = sum((t - mean_t) ** 2 for t, _ in samples)
    if var == 0:
        return 0.0
    cov = sum((t - mean_t) * (v - mean_v) for t, v in samples)
    return cov / var * 3600


class Slot:
    """One client after the other, with what each of them printed."""

    def __init__(self, client):
        self.client = client
        self.process = None
        self.killed = False
        self.finished = 0
        self.missed = 0

    def poll(self):
        if self.process and self.process.poll() is not None:
            output = self.process.stdout.read()
            if not self.killed:
                self.finished += 1
                if b"WakeUp: " not in output:
                    self.missed += 1
            self.process = None
        if not self.process:
            self.killed = False
            self.process = subprocess.Popen([self.client], stdout=subprocess.PIPE,
                                            stderr=subprocess.DEVNULL)

    def kill(self):
        if self.process and self.process.poll() is None:
            self.killed = True
            self.process.send_signal(signal.SIGKILL)

    def stop(self):
        if self.process:
            self.killed = True
            if self.process.poll() is None:
                self.process.send_signal(signal.SIGKILL)
            self.process.wait()
            self.process = None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server", default="build/release/samples/clockservicedemo/clockservicedemo")
    parser.add_argument("--client", default="build/release/samples/clockcallerdemo/clockcallerdemo")
    parser.add_argument("--clients", type=int, default=500)
    parser.add_argument("--minutes", type=float, default=8)
    parser.add_argument("--kill-share", type=float, default=0.1)
    args = parser.parse_args()

    server = subprocess.Popen([args.server], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    slots = []
    try:
        if not server.stdout.readline().startswith(b"Service URI is: "):
            sys.exit("the server did not start")
        time.sleep(1)
        start_rss, start_fds = resident_kilobytes(server.pid), descriptors(server.pid)
        print("before the clients: %d kB resident, %d descriptors" % (start_rss, start_fds))
        slots = [Slot(args.client) for _ in range(args.clients)]
        began = time.monotonic()
        end = began + args.minutes * 60
        next_kill = began + 60
        next_sample = began + SAMPLE_SECONDS
        samples = []
        killed = 0
        while time.monotonic() < end:
            for slot in slots:
                slot.poll()
            now = time.monotonic()
            if now >= next_kill:
                victims = random.sample(slots, int(len(slots) * args.kill_share))
                for slot in victims:
                    slot.kill()
                killed += len(victims)
                next_kill += 60
            if now >= next_sample:
                samples.append((now - began, resident_kilobytes(server.pid)))
                next_sample += SAMPLE_SECONDS
            time.sleep(0.05)
        for slot in slots:
            slot.stop()
        loaded_rss, loaded_fds = resident_kilobytes(server.pid), descriptors(server.pid)
        time.sleep(SETTLE_SECONDS)
        end_rss, end_fds = resident_kilobytes(server.pid), descriptors(server.pid)
        finished = sum(slot.finished for slot in slots)
        missed = sum(slot.missed for slot in slots)
        print("clients finished: %d, killed: %d, missed their wake-up event: %d"
              % (finished, killed, missed))
        print("resident memory grew by %.1f MB an hour while loaded"
              % (slope_per_hour(samples) / 1024))
        print("when the clients stopped: %d kB resident, %d descriptors" % (loaded_rss, loaded_fds))
        print("%d seconds later: %d kB resident (%+d kB), %d descriptors (%+d)"
              % (SETTLE_SECONDS, end_rss, end_rss - start_rss, end_fds, end_fds - start_fds))
    finally:
        for slot in slots:
            slot.stop()
        server.send_signal(signal.SIGINT)
        try:
            server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


if __name__ == "__main__":
    main()
