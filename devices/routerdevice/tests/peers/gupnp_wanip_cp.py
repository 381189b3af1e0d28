#!/usr/bin/python3
"""A GUPnP control point for the gateway peer test; run it inside a private
network namespace only (it discovers over multicast).

  gupnp_wanip_cp.py --iface lo --target <device type> [--timeout SECONDS]

Finds the WANIPConnection:1 service of the first device of --target,
subscribes to ConnectionStatus, calls GetExternalIPAddress (must answer
203.0.113.7) and RequestConnection, and waits for the event
ConnectionStatus=Connected. Prints CALL and EVENT lines, then
'RESULT PASS' (exit 0) or 'RESULT FAIL <why>' (exit 1).
"""
import argparse
import sys

import gi

gi.require_version("GUPnP", "1.6")
gi.require_version("GSSDP", "1.6")
from gi.repository import GLib, GObject, GSSDP, GUPnP  # noqa: E402

SERVICE = "urn:schemas-upnp-org:service:WANIPConnection:1"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--iface", default="lo")
    parser.add_argument("--target", required=True)
    parser.add_argument("--timeout", type=float, default=20)
    args = parser.parse_args()

    context = GUPnP.Context.new_full(args.iface, None, 0, GSSDP.UDAVersion.VERSION_1_0)
    control_point = GUPnP.ControlPoint.new(context, args.target)
    loop = GLib.MainLoop()
    state = {"proxy": None, "result": None, "errors": []}

    def log(text):
        print(text, flush=True)

    def finish(result):
        if state["result"] is None:
            state["result"] = result
            if state["proxy"] is not None:
                state["proxy"].set_subscribed(False)
            GLib.timeout_add(300, loop.quit)
        return False

    def call(proxy, name, out=()):
        action = GUPnP.ServiceProxyAction.new_from_list(name, [], [])
        try:
            proxy.call_action(action, None)
            _, values = action.get_result_list([n for n, _ in out], [t for _, t in out])
            log("CALL %s -> %s" % (name, values))
            return values
        except GLib.Error as error:
            state["errors"].append("%s failed: %s" % (name, error.message))
            log("CALL %s -> error %d %s" % (name, error.code, error.message))
            return None

    def run_actions(proxy):
        address = call(proxy, "GetExternalIPAddress", [("NewExternalIPAddress", GObject.TYPE_STRING)])
        if address != ["203.0.113.7"]:
            state["errors"].append("GetExternalIPAddress gave %r" % (address,))
        # The device announces the new status from inside this action.
        call(proxy, "RequestConnection")
        return False

    def on_event(proxy, variable, value, *user):
        log("EVENT %s=%s" % (variable, value))
        if value == "Connected":
            finish("PASS" if not state["errors"] else "FAIL " + "; ".join(state["errors"]))

    def on_service(control_point, proxy):
        if state["proxy"] is not None or proxy.get_service_type() != SERVICE:
            return
        state["proxy"] = proxy
        log("FOUND control=%s event=%s" % (proxy.get_control_url(), proxy.get_event_subscription_url()))
        proxy.add_notify("ConnectionStatus", GObject.TYPE_STRING, on_event)
        proxy.set_subscribed(True)
        GLib.timeout_add(300, run_actions, proxy)

    def on_device(control_point, device):
        # A device type as target announces devices, not services.
        service = device.get_service(SERVICE)
        if service is not None:
            on_service(control_point, service)

    control_point.connect("device-proxy-available", on_device)
    control_point.connect("service-proxy-available", on_service)
    control_point.set_active(True)
    GLib.timeout_add(int(args.timeout * 1000),
                     lambda: finish("FAIL timeout (found=%s errors=%s)" % (state["proxy"] is not None,
                                                                            state["errors"])))
    loop.run()
    log("RESULT " + state["result"])
    return 0 if state["result"] == "PASS" else 1


if __name__ == "__main__":
    sys.exit(main())
