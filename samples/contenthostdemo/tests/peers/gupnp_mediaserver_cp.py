#!/usr/bin/python3
"""A GUPnP control point for the media server program's test; run it inside
a private network namespace only (it discovers over multicast).

  gupnp_mediaserver_cp.py --iface IFACE [--timeout SECONDS]

Finds a MediaServer:1 device, subscribes to its ContentDirectory:1 and
ConnectionManager:1 services, waits for the initial events
(SystemUpdateID and SourceProtocolInfo) and browses the children of "0".
Prints 'EVENT <variable>=<value>', 'BROWSE <NumberReturned> <TotalMatches>'
and one 'RES <url>' per resource, then 'RESULT PASS' (exit 0) or
'RESULT FAIL <why>' (exit 1).
"""
import os
import re
import sys

# The shared control point set-up, below the repository root.
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), *[os.pardir] * 4)
sys.path.insert(0, os.path.join(ROOT, "tests", "peers", "gupnp"))
from gupnpcontrolpoint import GLib, GObject, GUPnP, ControlPointRun, arguments  # noqa: E402

DEVICE = "urn:schemas-upnp-org:device:MediaServer:1"
CD = "urn:schemas-upnp-org:service:ContentDirectory:1"
CM = "urn:schemas-upnp-org:service:ConnectionManager:1"


def main():
    args = arguments(target=False, iface_required=True)
    run = ControlPointRun(args.iface, DEVICE)
    finish = run.finish
    state = {"events": {}, "browsed": False}

    def check_done():
        if state["browsed"] and {"SystemUpdateID", "SourceProtocolInfo"} <= set(state["events"]):
            finish("PASS")

    def on_event(proxy, variable, value, *user):
        print("EVENT %s=%s" % (variable, value), flush=True)
        state["events"][variable] = value
        check_done()

    def browsed(proxy, result, action):
        try:
            proxy.call_action_finish(result)
            out = [("Result", GObject.TYPE_STRING), ("NumberReturned", GObject.TYPE_UINT),
                   ("TotalMatches", GObject.TYPE_UINT)]
            _, got = action.get_result_list([n for n, _ in out], [t for _, t in out])
            print("BROWSE %d %d" % (got[1], got[2]), flush=True)
            for url in re.findall(r"<res [^>]*>([^<]*)</res>", got[0]):
                print("RES %s" % url, flush=True)
            state["browsed"] = True
            check_done()
        except GLib.Error as error:
            finish("FAIL Browse: %d %s" % (error.code, error.message))

    def browse(proxy):
        # Asynchronous, so that the main loop keeps taking the events.
        names = ["ObjectID", "BrowseFlag", "Filter", "StartingIndex", "RequestedCount", "SortCriteria"]
        values = ["0", "BrowseDirectChildren", "*", GObject.Value(GObject.TYPE_UINT, 0),
                  GObject.Value(GObject.TYPE_UINT, 0), ""]
        action = GUPnP.ServiceProxyAction.new_from_list("Browse", names, values)
        proxy.call_action_async(action, None, lambda p, r: browsed(p, r, action))
        return False

    def on_device(control_point, device):
        if run.subscribed:
            return
        cd = device.get_service(CD)
        cm = device.get_service(CM)
        if cd is None or cm is None:
            finish("FAIL services missing")
            return
        run.subscribed.extend([cd, cm])
        cd.add_notify("SystemUpdateID", GObject.TYPE_UINT, on_event)
        cm.add_notify("SourceProtocolInfo", GObject.TYPE_STRING, on_event)
        cd.set_subscribed(True)
        cm.set_subscribed(True)
        GLib.idle_add(browse, cd)

    run.control_point.connect("device-proxy-available", on_device)
    return run.run(args.timeout)


if __name__ == "__main__":
    sys.exit(main())
