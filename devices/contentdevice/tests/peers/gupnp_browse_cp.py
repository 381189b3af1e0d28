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
import os
import sys

# The shared control point set-up, below the repository root.
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), *[os.pardir] * 4)
sys.path.insert(0, os.path.join(ROOT, "tests", "peers", "gupnp"))
from gupnpcontrolpoint import GLib, GObject, GUPnP, ControlPointRun, arguments  # noqa: E402

SERVICE = "urn:schemas-upnp-org:service:ContentDirectory:1"


def main():
    args = arguments()
    run = ControlPointRun(args.iface, args.target)
    finish = run.finish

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
        if service is not None and not run.done:
            GLib.idle_add(browse, service)

    run.control_point.connect("device-proxy-available", on_device)
    return run.run(args.timeout)


if __name__ == "__main__":
    sys.exit(main())
