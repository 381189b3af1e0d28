#!/usr/bin/python3
"""Plays a file of the media server through rygel's playbin renderer; run it
inside a private network namespace only (both announce over multicast).

  rygel_renderer_play.py --program PATH --settings FILE --iface IFACE
                         --address ADDRESS --workdir DIR

Starts the media server program with its shipped settings FILE and a file
of the run's own (the media folder, a WAV tone in it, the interface and
port), browses it for the tone's item, starts rygel with only its playbin
renderer (HOME and XDG folders under DIR, its own D-Bus session), hands the
item's URL and the server's own DIDL-Lite metadata to the renderer's
AVTransport (SetAVTransportURI, Play) and waits until it plays.
Prints 'ITEM <protocolInfo> <url>', one 'CALL ...' and 'STATE ...' line per
step, then 'RESULT PASS' (exit 0) or 'RESULT FAIL <why>' (exit 1).
"""
import argparse
import html
import math
import os
import re
import struct
import subprocess
import sys
import time
import urllib.error
import urllib.parse
import urllib.request
import wave
from xml.sax.saxutils import escape

PORT = 8000
CD = "urn:schemas-upnp-org:service:ContentDirectory:1"
AVT = "urn:schemas-upnp-org:service:AVTransport:"
DEV = "{urn:schemas-upnp-org:device-1-0}"
RYGEL_CONF = """[general]
ipv6=false
enable-transcoding=false
upnp-enabled=true
interface=%s
log-level=*:4
media-engine=librygel-media-engine-gst.so
[MediaExport]
enabled=false
[Playbin]
enabled=true
[External]
enabled=false
[MPRIS]
enabled=false
[LMS]
enabled=false
[Tracker]
enabled=false
[Tracker3]
enabled=false
[GstLaunch]
enabled=false
[Ruih]
enabled=false
"""


def log(*parts):
    print(*parts, flush=True)


def soap(url, service, action, args):
    body = "".join("<%s>%s</%s>" % (k, escape(str(v)), k) for k, v in args)
    envelope = ('<?xml version="1.0" encoding="utf-8"?>'
                '<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
                's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>'
                '<u:%s xmlns:u="%s">%s</u:%s></s:Body></s:Envelope>' % (action, service, body, action))
    request = urllib.request.Request(url, envelope.encode(), {
        "Content-Type": 'text/xml; charset="utf-8"', "SOAPACTION": '"%s#%s"' % (service, action)})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, answer.read().decode()
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode()


def out_arg(body, name):
    found = re.search(r"<%s>(.*?)</%s>" % (name, name), body, re.S)
    return html.unescape(found.group(1)) if found else None


def wait_for(what, check, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            value = check()
            if value:
                return value
        except (OSError, urllib.error.URLError):
            pass
        time.sleep(0.1)
    raise RuntimeError("no " + what + " after %d s" % seconds)


def write_tone(path):
    tone = wave.open(path, "wb")
    tone.setnchannels(1)
    tone.setsampwidth(2)
    tone.setframerate(8000)
    tone.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / 8000)))
                              for i in range(16000)))
    tone.close()


def control_url(location, service_prefix):
    with urllib.request.urlopen(location, timeout=10) as answer:
        description = answer.read().decode()
    base = out_arg(description, "URLBase") or location
    for service in re.findall(r"<service>(.*?)</service>", description, re.S):
        kind = out_arg(service, "serviceType")
        if kind.startswith(service_prefix):
            return kind, urllib.parse.urljoin(base, out_arg(service, "controlURL"))
    raise RuntimeError("no %s service at %s" % (service_prefix, location))


def run(args, processes):
    media = os.path.join(args.workdir, "media")
    os.makedirs(media, exist_ok=True)
    write_tone(os.path.join(media, "tone.wav"))
    local = os.path.join(args.workdir, "local.properties")
    with open(local, "w") as out:
        out.write("media.path = %s\nupnp.interface = %s\nhttp.port = %d\n" % (media, args.iface, PORT))
    with open(os.path.join(args.workdir, "server.log"), "w") as server_log:
        processes.append(subprocess.Popen(
            [args.program, "/config-file=" + args.settings, "/config-file=" + local],
            stdout=server_log, stderr=subprocess.STDOUT))
    location = "http://%s:%d/upnp/rootdevice.xml" % (args.address, PORT)
    wait_for("media server", lambda: urllib.request.urlopen(location, timeout=2).status == 200, 20)
    _, cd_url = control_url(location, CD)
    status, body = soap(cd_url, CD, "Browse", [
        ("ObjectID", "0"), ("BrowseFlag", "BrowseDirectChildren"), ("Filter", "*"),
        ("StartingIndex", 0), ("RequestedCount", 0), ("SortCriteria", "")])
    didl = out_arg(body, "Result") or ""
    item = re.search(r"<item .*?</item>", didl, re.S)
    if status != 200 or not item:
        return "Browse answered %d without an item: UPnP error %s %s: %s" % (
            status, out_arg(body, "errorCode"), out_arg(body, "errorDescription"), didl[:300] or body[:300])
    res = re.search(r'<res protocolInfo="([^"]*)"[^>]*>([^<]*)</res>', item.group(0))
    protocol_info, url = html.unescape(res.group(1)), html.unescape(res.group(2))
    log("ITEM %s %s" % (protocol_info, url))
    metadata = didl[:didl.index(">") + 1] + item.group(0) + "</DIDL-Lite>"

    home = os.path.join(args.workdir, "home")
    for folder in (".config", ".cache", ".local/share"):
        os.makedirs(os.path.join(home, folder), exist_ok=True)
    conf = os.path.join(args.workdir, "rygel.conf")
    with open(conf, "w") as out:
        out.write(RYGEL_CONF % args.iface)
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    environment.update(HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_CACHE_HOME=home + "/.cache",
                       XDG_DATA_HOME=home + "/.local/share", XDG_RUNTIME_DIR=args.workdir)
    with open(os.path.join(args.workdir, "rygel.log"), "w") as rygel_log:
        processes.append(subprocess.Popen(["dbus-run-session", "--", "rygel", "-c", conf], env=environment,
                                          stdout=rygel_log, stderr=subprocess.STDOUT, start_new_session=True))

    # rygel writes its description, with a UDN of its own, at start and
    # listens on a port of its choosing.
    def renderer():
        with open(os.path.join(home, ".config", "Rygel", "Playbin.xml")) as description:
            udn = re.search(r"<UDN>uuid:([^<]*)", description.read())
        sockets = subprocess.run(["ss", "-ltnpH"], stdout=subprocess.PIPE, text=True).stdout
        port = re.search(r"%s:(\d+) .*\"rygel\"" % re.escape(args.address), sockets)
        if not udn or not port:
            return None
        url = "http://%s:%s/%s.xml" % (args.address, port.group(1), udn.group(1))
        return url if urllib.request.urlopen(url, timeout=2).status == 200 else None

    description = wait_for("renderer", renderer, 30)
    avt, avt_url = control_url(description, AVT)

    def call(action, call_args):
        status, body = soap(avt_url, avt, action, [("InstanceID", 0)] + call_args)
        log("CALL %s -> %d%s" % (action, status, "" if status == 200 else " " + (out_arg(body, "errorDescription")
                                                                              or body[:200])))
        return status == 200

    if not call("SetAVTransportURI", [("CurrentURI", url), ("CurrentURIMetaData", metadata)]):
        return "SetAVTransportURI refused"
    if not call("Play", [("Speed", 1)]):
        return "Play refused"
    states = []
    deadline = time.time() + 15
    while time.time() < deadline:
        _, body = soap(avt_url, avt, "GetTransportInfo", [("InstanceID", 0)])
        state = out_arg(body, "CurrentTransportState")
        if not states or states[-1] != state:
            states.append(state)
            log("STATE %s" % state)
        if state == "PLAYING":
            call("Stop", [])
            return None
        time.sleep(0.2)
    return "transport states seen: " + " -> ".join(map(str, states))


def main():
    parser = argparse.ArgumentParser()
    for name in ("program", "settings", "iface", "address", "workdir"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    processes = []
    try:
        failure = run(args, processes)
    except Exception as error:  # noqa: BLE001 - every failure is the test's result
        failure = "%s: %s" % (type(error).__name__, error)
    finally:
        for process in reversed(processes):
            try:
                if process.pid and process.poll() is None:
                    if process.args[0] == "dbus-run-session":
                        os.killpg(process.pid, 15)
                    else:
                        process.terminate()
                process.wait(timeout=15)
            except (OSError, subprocess.TimeoutExpired):
                process.kill()
    if failure:
        log("RESULT FAIL " + failure)
        return 1
    log("RESULT PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
