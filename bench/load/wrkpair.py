#!/usr/bin/env python3
"""Throughput of our HTTP server against nginx at equal CPUs, both answering
"hello, world!" (13 octets) on 127.0.0.1, measured with wrk (4 threads) on
64 and on 1,000 kept-alive connections, interleaved and repeated.

Both servers are pinned with taskset to the same CPUs (--cpus of them, 4 by
default): all the threads of ours, with the library's defaults, and nginx
with as many workers as CPUs. wrk runs pinned to other CPUs, one for each of
its threads, so that it takes no time from the servers. The CPU time each server spent (user and
system, all its threads or worker processes, from /proc) is divided by the
requests wrk counted.

Prints, per connection count, a row in the table format of bench/run.sh (the
speed is our requests per second over nginx's, median of the repetitions, so
1 or more means we are at least as fast; the cpu column is nginx's CPU time
per request over ours, so 1 or more means we spend no more), followed by
both servers' medians side by side (with the system calls each made per
request, counted by perf when it is installed and may count them); wrk's
errors (connect, read, write, timeout, non-2xx answers) of every run are
summed.

    bench/load/wrkpair.py [--server PATH] [--repetitions N] [--seconds S] [--cpus N]
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import load  # noqa: E402

CONNECTIONS = (64, 1000)
WRK_THREADS = 4
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pids):
    """User and system CPU time the processes have spent, in seconds."""
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as stat:
                # The fields after the command name, which is in parentheses.
                fields = stat.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / CLOCK_TICKS


def children(pid):
    """The processes the process started (nginx's workers)."""
    found = []
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/children" % (pid, task)) as listed:
            found.extend(int(child) for child in listed.read().split())
    return found


def threads(pids):
    """The threads of the processes."""
    return [task for pid in pids for task in os.listdir("/proc/%d/task" % pid)]


def count_syscalls():
    """Whether perf can count the system calls of other processes here."""
    if not shutil.which("perf"):
        return False
    done = subprocess.run(["perf", "stat", "-x,", "-e", "raw_syscalls:sys_enter", "true"],
                          capture_output=True, text=True)
    return done.returncode == 0 and "raw_syscalls" in done.stderr


def wrk(port, connections, seconds, cpus, pids, syscalls):
    """Requests per second, CPU seconds and system calls (None when not
    counted) per request of the processes, and errors of one wrk run."""
    counter = None
    counted = threads(pids)
    if syscalls:
        counter = subprocess.Popen(["perf", "stat", "-x,", "-e", "raw_syscalls:sys_enter", "-t",
                                    ",".join(counted)], stderr=subprocess.PIPE, text=True)
        time.sleep(0.2)
    before = cpu_seconds(pids)
    out = subprocess.run(["taskset", "-c", cpus, "wrk", "-t%d" % WRK_THREADS, "-c%d" % connections,
                          "-d%ds" % seconds, "http://%s:%d/hello.txt" % (load.HOST, port)],
                         capture_output=True, text=True, check=True).stdout
    used = cpu_seconds(pids) - before
    calls = None
    # perf counts only the threads it was given: a thread a server started
    # during the run would make its count too low, so then there is none.
    complete = set(threads(pids)) <= set(counted)
    if counter:
        counter.send_signal(signal.SIGINT)
        m = re.search(r"^(\d+),", counter.communicate()[1], re.M)
        calls = int(m.group(1)) if m and complete else None
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    requests = max(int(re.search(r"(\d+) requests in", out).group(1)), 1)
    errors = sum(int(n) for n in re.findall(r"(?:connect|read|write|timeout) (\d+)", out))
    m = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    return (rate, used / requests, None if calls is None else calls / requests,
            errors + (int(m.group(1)) if m else 0))


def pick_cpus(count):
    """Two disjoint CPU lists, of the given size for the servers and of one
    for each wrk thread, from the CPUs this process may run on (the last
    ones, which the system tends to load least)."""
    usable = sorted(os.sched_getaffinity(0))
    count = max(1, min(count, len(usable) - WRK_THREADS))
    servers, clients = usable[-count - WRK_THREADS:-WRK_THREADS], usable[-WRK_THREADS:]
    return ",".join(map(str, servers)), ",".join(map(str, clients)), count


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--server", default=os.path.join(root, "build/bench/bench/load/kivo_loadserver"))
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--seconds", type=int, default=3)
    parser.add_argument("--cpus", type=int, default=4, help="CPUs for each server")
    args = parser.parse_args()
    if not shutil.which("wrk") or not shutil.which("nginx") or not shutil.which("taskset"):
        print("wrk pair left out: wrk, nginx or taskset is not installed (./test.sh installs them)")
        return
    import resource
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    server_cpus, wrk_cpus, count = pick_cpus(args.cpus)
    workdir = tempfile.mkdtemp(prefix="kivo-wrk-nginx-")
    ours_port, nginx_port = load.free_port(), load.free_port()
    ours = load.Process(["taskset", "-c", server_cpus, args.server, "http", str(ours_port)], ready="ready")
    nginx = None
    try:
        nginx = load.start_nginx(nginx_port, workdir, workers=count, taskset=server_cpus)
        pids = {"ours": [ours.proc.pid], "nginx": children(nginx.proc.pid)}
        syscalls = count_syscalls()
        print("%-26s %-26s %-12s %8s %8s   servers on CPUs %s, wrk on %s" % (
            "task/input", "ours", "peer", "speed", "cpu", server_cpus, wrk_cpus))
        for connections in CONNECTIONS:
            rates = {"ours": [], "nginx": []}
            costs = {"ours": [], "nginx": []}
            calls = {"ours": [], "nginx": []}
            errors = {"ours": 0, "nginx": 0}
            for _ in range(args.repetitions):
                for who, port in (("ours", ours_port), ("nginx", nginx_port)):
                    rate, cost, made, failed = wrk(port, connections, args.seconds, wrk_cpus, pids[who],
                                                   syscalls)
                    rates[who].append(rate)
                    costs[who].append(cost)
                    if made is not None:
                        calls[who].append(made)
                    errors[who] += failed
            rate = {who: statistics.median(rates[who]) for who in rates}
            cost = {who: statistics.median(costs[who]) for who in costs}
            made = {who: (", %.2f system calls" % statistics.median(calls[who])) if calls[who] else ""
                    for who in calls}
            print("%-26s %-26s %-12s %8.2f %8.2f   ours %.0f requests/s, %.1f us CPU%s each; "
                  "nginx %.0f requests/s, %.1f us CPU%s each; errors %d vs %d" % (
                      "HTTPServer/wrk-4t-%dc" % connections, "server (%d CPUs)" % count,
                      "nginx (%d workers)" % count, rate["ours"] / rate["nginx"], cost["nginx"] / cost["ours"],
                      rate["ours"], cost["ours"] * 1e6, made["ours"], rate["nginx"], cost["nginx"] * 1e6,
                      made["nginx"], errors["ours"], errors["nginx"]))
            sys.stdout.flush()
    finally:
        ours.stop()
        if nginx:
            nginx.stop()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
