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
import os
import sys

# The shared control point set-up, below the repository root.
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), *[os.pardir] * 4)
sys.path.insert(0, os.path.join(ROOT, "tests", "peers", "gupnp"))
from gupnpcontrolpoint import GLib, GObject, GUPnP, ControlPointRun, arguments  # noqa: E402

SERVICE = "urn:schemas-upnp-org:service:WANIPConnection:1"


def main():
    args = arguments()
    run = ControlPointRun(args.iface, args.target)
    finish = run.finish
    state = {"proxy": None, "errors": []}

    def log(text):
        print(text, flush=True)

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
        run.subscribed.append(proxy)
        GLib.timeout_add(300, run_actions, proxy)

    def on_device(control_point, device):
        # A device type as target announces devices, not services.
        service = device.get_service(SERVICE)
        if service is not None:
            on_service(control_point, service)

    run.control_point.connect("device-proxy-available", on_device)
    run.control_point.connect("service-proxy-available", on_service)
    return run.run(args.timeout,
                   lambda: "FAIL timeout (found=%s errors=%s)" % (state["proxy"] is not None, state["errors"]))


if __name__ == "__main__":
    sys.exit(main())
