#!/usr/bin/python3
"""A GUPnP control point for the content directory peer test; run it inside
a private network namespace only (it discovers over multicast).

  gupnp_browse_cp.py --iface lo --target <device type> [--timeout SECONDS]

Finds the ContentDirectory:1 service of the first device of --target and
browses the children of object "0" (StartingIndex 1, RequestedCount 7,
SortCriteria "+dc:title"). Prints the reply as 'BROWSE <Result>' and
'COUNTS <NumberReturned> <TotalMatches> <UpdateID>', then 'RESULT PASS'
(exit 0) or 'RESULT FAIL <why>' (exit 1).
"""
import argparse
import sys

import gi

gi.require_version("GUPnP", "1.6")
gi.require_version("GSSDP", "1.6")
from gi.repository import GLib, GObject, GSSDP, GUPnP  # noqa: E402

SERVICE = "urn:schemas-upnp-org:service:ContentDirectory:1"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--iface", default="lo")
    parser.add_argument("--target", required=True)
    parser.add_argument("--timeout", type=float, default=20)
    args = parser.parse_args()

    context = GUPnP.Context.new_full(args.iface, None, 0, GSSDP.UDAVersion.VERSION_1_0)
    control_point = GUPnP.ControlPoint.new(context, args.target)
    loop = GLib.MainLoop()
    state = {"done": False, "result": "FAIL timeout"}

    def finish(result):
        if not state["done"]:
            state["done"] = True
            state["result"] = result
            GLib.idle_add(loop.quit)
        return False

    def browse(proxy):
        names = ["ObjectID", "BrowseFlag", "Filter", "StartingIndex", "RequestedCount", "SortCriteria"]
        values = ["0", "BrowseDirectChildren", "*", GObject.Value(GObject.TYPE_UINT, 1),
                  GObject.Value(GObject.TYPE_UINT, 7), "+dc:title"]
        action = GUPnP.ServiceProxyAction.new_from_list("Browse", names, values)
        try:
            proxy.call_action(action, None)
            out = [("Result", GObject.TYPE_STRING), ("NumberReturned", GObject.TYPE_UINT),
                   ("TotalMatches", GObject.TYPE_UINT), ("UpdateID", GObject.TYPE_UINT)]
            _, got = action.get_result_list([n for n, _ in out], [t for _, t in out])
            print("BROWSE %s" % got[0], flush=True)
            print("COUNTS %d %d %d" % (got[1], got[2], got[3]), flush=True)
            finish("PASS")
        except GLib.Error as error:
            finish("FAIL Browse: %d %s" % (error.code, error.message))
        return False

    def on_device(control_point, device):
        service = device.get_service(SERVICE)
        if service is not None and not state["done"]:
            GLib.idle_add(browse, service)

    control_point.connect("device-proxy-available", on_device)
    control_point.set_active(True)
    GLib.timeout_add(int(args.timeout * 1000), finish, "FAIL timeout")
    loop.run()
    print("RESULT " + state["result"], flush=True)
    return 0 if state["result"] == "PASS" else 1


if __name__ == "__main__":
    sys.exit(main())
