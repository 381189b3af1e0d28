#!/usr/bin/env python3
"""The media server's rows of bench/run.sh: contenthostdemo against nginx
(files over HTTP) and minidlna (ContentDirectory Browse) on the same folder.

    bench/media/mediapair.py --server PATH [--repetitions N]

PATH is the contenthostdemo of a Release build. The folder holds a 200 MB
file and a folder of 5,000 small files. contenthostdemo and nginx run in a
network namespace "mediabench" (a veth pair gives contenthostdemo the
non-loopback interface it announces on; both are reached on its loopback);
minidlna, when installed, runs in a namespace "mediabench-dlna" of its own
and is reached on its veth address. Every client runs inside the server's
namespace. Rounds are interleaved (at least 7); a row prints the medians and
the peer's time over ours, so a speed of 1 or more means we are at least as
fast. Browse pages through the folder as a control point does: 500 entries
per request until TotalMatches, on one connection.

Run by hand with --browse URL OBJECT to time one pass of Browse (used inside
a namespace by the script itself).
"""

import argparse
import http.client
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "load"))
import load  # noqa: E402

NS = "mediabench"
DLNA_NS = "mediabench-dlna"
ADDRESS = "198.18.9.1"
DLNA_ADDRESS = "198.18.9.3"
OURS_PORT = 8000
NGINX_PORT = 8081
DLNA_PORT = 8200
BIG_SIZE = 200 * 1024 * 1024
FILES = 5000
PAGE = 500
UUID = "6b1d2e0a-4c3f-4e5a-9b7c-1d2e3f4a5b6c"
CD_TYPE = "urn:schemas-upnp-org:service:ContentDirectory:1"


def run(command, **kwargs):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True, **kwargs).stdout


def in_ns(ns, command):
    return ["ip", "netns", "exec", ns] + command


def make_namespace(ns, address):
    """A namespace with loopback and one end of a veth pair at address."""
    subprocess.run(["ip", "netns", "del", ns], stderr=subprocess.DEVNULL)
    run(["ip", "netns", "add", ns])
    a, b = ns[-4:] + "a", ns[-4:] + "b"
    script = ("ip link set lo up && ip link add %(a)s type veth peer name %(b)s && "
              "ip addr add %(addr)s/24 dev %(a)s && ip link set %(b)s up && "
              "ip link set %(a)s up multicast on && ip route add 239.0.0.0/8 dev %(a)s"
              % {"a": a, "b": b, "addr": address})
    run(in_ns(ns, ["sh", "-ec", script]))
    return a


def make_folder(root):
    media = os.path.join(root, "media")
    many = os.path.join(media, "many")
    os.makedirs(many)
    with open(os.path.join(media, "big.bin"), "wb") as big, open("/dev/urandom", "rb") as noise:
        chunk = noise.read(1024 * 1024)
        for _ in range(BIG_SIZE // len(chunk)):
            big.write(chunk)
    # Small MP3 files with an ID3 tag of a title, as a music folder holds.
    for i in range(FILES):
        title = b"Track %04d" % i
        frame = b"TIT2" + (len(title) + 1).to_bytes(4, "big") + b"\0\0\0" + title
        tag = b"ID3\3\0\0" + bytes([0, 0, 0, len(frame)]) + frame
        mpeg = b"\xff\xfb\x90\x64" + b"\0" * 413
        with open(os.path.join(many, "track %04d.mp3" % i), "wb") as out:
            out.write(tag + mpeg * 4)
    return media, many


def wait_http(ns, url, seconds=60):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if subprocess.run(in_ns(ns, ["curl", "-sf", "-o", "/dev/null", "--max-time", "2", url])).returncode == 0:
            return
        time.sleep(0.2)
    raise RuntimeError("nothing answers at " + url)


class Process:
    def __init__(self, command, log):
        self.log = open(log, "w")
        self.proc = subprocess.Popen(command, stdout=self.log, stderr=subprocess.STDOUT)

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


def start_ours(server, workdir, media):
    conf = os.path.join(workdir, "contenthostdemo.properties")
    with open(conf, "w") as out:
        out.write("media.path = %s\nupnp.device.uuid = %s\nupnp.device.friendlyName = mediabench\n"
                  "upnp.device.manufacturer = Kivo\nupnp.device.manufacturerURL = http://example.com/\n"
                  "upnp.device.modelDescription = Media server\nupnp.device.modelName = contenthostdemo\n"
                  "http.port = %d\n" % (media, UUID, OURS_PORT))
    proc = Process(in_ns(NS, [server, "/config-file=" + conf]), os.path.join(workdir, "ours.log"))
    wait_http(NS, "http://127.0.0.1:%d/upnp/rootdevice.xml" % OURS_PORT)
    return proc


def start_nginx(workdir, media):
    # Debian's packaged configuration sends files with sendfile(2).
    conf = load.nginx_conf(workdir, "auto", """        listen 127.0.0.1:%d;
        location /media/ { alias %s/; }""" % (NGINX_PORT, media), http_extra="    sendfile on;\n")
    proc = Process(in_ns(NS, ["nginx", "-c", conf, "-p", workdir]), os.path.join(workdir, "nginx.log"))
    wait_http(NS, "http://127.0.0.1:%d/media/big.bin" % NGINX_PORT)
    return proc


def start_minidlna(workdir, many, interface):
    db = os.path.join(workdir, "minidlna")
    os.makedirs(db)
    conf = os.path.join(workdir, "minidlna.conf")
    with open(conf, "w") as out:
        out.write("media_dir=A,%s\ndb_dir=%s\nlog_dir=%s\nport=%d\nnetwork_interface=%s\n"
                  "friendly_name=mediabench-dlna\ninotify=no\nnotify_interval=900\n"
                  % (many, db, db, DLNA_PORT, interface))
    return Process(in_ns(DLNA_NS, ["minidlnad", "-S", "-f", conf, "-P", os.path.join(db, "pid")]),
                   os.path.join(workdir, "minidlna.log"))


# --- Browse ----------------------------------------------------------------

def browse_body(object_id, start, count):
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
            's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>'
            '<u:Browse xmlns:u="%s"><ObjectID>%s</ObjectID>'
            '<BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter>'
            '<StartingIndex>%d</StartingIndex><RequestedCount>%d</RequestedCount>'
            '<SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>'
            % (CD_TYPE, object_id, start, count)).encode()


def browse_page(conn, path, object_id, start, count):
    conn.request("POST", path, browse_body(object_id, start, count),
                 {"Content-Type": 'text/xml; charset="utf-8"',
                  "SOAPACTION": '"%s#Browse"' % CD_TYPE})
    answer = conn.getresponse()
    body = answer.read().decode()
    if answer.status != 200:
        raise RuntimeError("Browse answered %d: %s" % (answer.status, body[:300]))
    returned = int(re.search(r"<NumberReturned>(\d+)</NumberReturned>", body).group(1))
    total = int(re.search(r"<TotalMatches>(\d+)</TotalMatches>", body).group(1))
    result = re.search(r"<Result>(.*)</Result>", body, re.S).group(1)
    return returned, total, result, len(body)


def browse_all(url, object_id):
    """One pass through the folder; returns seconds, entries, answer bytes."""
    parts = urllib.parse.urlsplit(url)
    conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=60)
    began = time.perf_counter()
    start, size = 0, 0
    while True:
        returned, total, _, length = browse_page(conn, parts.path, object_id, start, PAGE)
        start += returned
        size += length
        if returned == 0 or start >= total:
            break
    seconds = time.perf_counter() - began
    conn.close()
    return seconds, start, size


def control_url(ns, location):
    description = run(in_ns(ns, ["curl", "-sf", "--max-time", "10", location]))
    for service in re.findall(r"<service>(.*?)</service>", description, re.S):
        if CD_TYPE in service:
            path = re.search(r"<controlURL>(.*?)</controlURL>", service).group(1)
            return urllib.parse.urljoin(location, path)
    raise RuntimeError("no content directory in " + location)


def folder_id(ns, url, parent, title):
    """The id of the container titled title among parent's children."""
    out = run(in_ns(ns, [sys.executable, os.path.abspath(__file__), "--children", url, parent]))
    for line in out.splitlines():
        found_id, found_title, count = line.split("\t")
        if found_title == title:
            return found_id, int(count)
    return None, 0


def print_children(url, object_id):
    parts = urllib.parse.urlsplit(url)
    conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=60)
    _, _, result, _ = browse_page(conn, parts.path, object_id, 0, 100)
    import html
    didl = html.unescape(result)
    for attrs, body in re.findall(r"<container([^>]*)>(.*?)</container>", didl, re.S):
        cid = re.search(r'\bid="([^"]*)"', attrs).group(1)
        count = re.search(r'childCount="(\d+)"', attrs)
        title = re.search(r"<dc:title>(.*?)</dc:title>", body).group(1)
        print("%s\t%s\t%s" % (html.unescape(cid), title, count.group(1) if count else "0"))


# --- Rounds ----------------------------------------------------------------

def download(url, byte_range=None):
    command = ["curl", "-sf", "-o", "/dev/null", "--max-time", "120", "-w", "%{time_total} %{size_download}"]
    if byte_range:
        command += ["-r", byte_range]
    seconds, size = run(in_ns(NS, command + [url])).split()
    return float(seconds), int(size)


def browse_pass(ns, url, object_id):
    out = run(in_ns(ns, [sys.executable, os.path.abspath(__file__), "--browse", url, object_id]))
    seconds, entries, size = out.split()
    return float(seconds), int(entries), int(size)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server")
    parser.add_argument("--repetitions", type=int, default=7)
    parser.add_argument("--browse", nargs=2)
    parser.add_argument("--children", nargs=2)
    args = parser.parse_args()
    if args.browse:
        print("%.6f %d %d" % browse_all(*args.browse))
        return
    if args.children:
        print_children(*args.children)
        return
    if os.geteuid() != 0 or not shutil.which("nginx") or not shutil.which("curl"):
        print("media pair left out: it needs root, nginx and curl (./test.sh installs them)")
        return
    rounds = max(7, args.repetitions)
    workdir = tempfile.mkdtemp(prefix="kivo-mediabench-")
    processes = []
    namespaces = []
    try:
        media, many = make_folder(workdir)
        make_namespace(NS, ADDRESS)
        namespaces.append(NS)
        processes.append(start_ours(args.server, workdir, media))
        processes.append(start_nginx(workdir, media))
        ours_url = control_url(NS, "http://127.0.0.1:%d/upnp/rootdevice.xml" % OURS_PORT)
        ours_id, _ = folder_id(NS, ours_url, "0", "many")
        browsers = {"ours": (NS, ours_url, ours_id)}
        dlna_note = ""
        if shutil.which("minidlnad"):
            interface = make_namespace(DLNA_NS, DLNA_ADDRESS)
            namespaces.append(DLNA_NS)
            processes.append(start_minidlna(workdir, many, interface))
            location = "http://%s:%d/rootDesc.xml" % (DLNA_ADDRESS, DLNA_PORT)
            wait_http(DLNA_NS, location)
            dlna_url = control_url(DLNA_NS, location)
            # Its scan runs in the background: wait until the folder is whole.
            deadline = time.time() + 300
            while time.time() < deadline:
                _, entries, _ = browse_pass(DLNA_NS, dlna_url, "64")
                if entries >= FILES:
                    break
                time.sleep(1)
            else:
                raise RuntimeError("minidlna did not finish its scan")
            browsers["minidlna"] = (DLNA_NS, dlna_url, "64")
        else:
            dlna_note = "Browse pair left out: minidlna is not installed (apt-get install minidlna)"
        tasks = {
            "Media/GET-200MB": lambda port: download("http://127.0.0.1:%d/media/big.bin" % port),
            "Media/Range-100MB": lambda port: download("http://127.0.0.1:%d/media/big.bin" % port,
                                                       "50000000-154857599"),
        }
        times = {}
        sizes = {}
        for _ in range(rounds):
            jobs = []
            for task, fetch in tasks.items():
                jobs.append((task, "ours", lambda f=fetch: f(OURS_PORT)))
                jobs.append((task, "nginx", lambda f=fetch: f(NGINX_PORT)))
            for who, (ns, url, oid) in browsers.items():
                jobs.append(("Browse/5000-files", who, lambda n=ns, u=url, o=oid: browse_pass(n, u, o)))
            random.shuffle(jobs)
            for task, who, job in jobs:
                seconds, *rest = job()
                times.setdefault((task, who), []).append(seconds)
                sizes[(task, who)] = rest
        print("%-22s %-9s %10s %10s %7s  %s" % ("media task", "peer", "ours", "peer", "speed", "(medians, %d rounds)" % rounds))
        for task in list(tasks) + ["Browse/5000-files"]:
            for peer in ("nginx", "minidlna"):
                if (task, peer) not in times:
                    continue
                ours, theirs = statistics.median(times[(task, "ours")]), statistics.median(times[(task, peer)])
                if task.startswith("Media"):
                    size = sizes[(task, "ours")][0]
                    detail = "%.0f vs %.0f MB/s" % (size / ours / 1e6, size / theirs / 1e6)
                else:
                    detail = "%d entries, %d vs %d bytes of answers" % (
                        sizes[(task, "ours")][0], sizes[(task, "ours")][1], sizes[(task, peer)][1])
                print("%-22s %-9s %9.1fms %9.1fms %7.2f  %s" % (task, peer, ours * 1e3, theirs * 1e3,
                                                               theirs / ours, detail))
        if dlna_note:
            print(dlna_note)
    finally:
        for proc in reversed(processes):
            proc.stop()
        for ns in namespaces:
            subprocess.run(["ip", "netns", "del", ns], stderr=subprocess.DEVNULL)
        if os.environ.get("MEDIABENCH_KEEP"):
            print("kept " + workdir)
        else:
            shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
