"""The set-up the GUPnP control point scripts of the peer tests share: GUPnP
and GSSDP 1.6 through python3-gi, the command line, a control point on one
interface, and a main loop that ends with the first result or at the
time-out, printing 'RESULT <result>'.

A script beside a test finds this module through the repository root:

  sys.path.insert(0, <root> + "/tests/peers/gupnp")
  from gupnpcontrolpoint import GLib, GObject, GUPnP, ControlPointRun, arguments
"""
import argparse

import gi

gi.require_version("GUPnP", "1.6")
gi.require_version("GSSDP", "1.6")
from gi.repository import GLib, GObject, GSSDP, GUPnP  # noqa: E402,F401


def arguments(target=True, iface_required=False):
    """--iface (default lo unless required), --timeout SECONDS (default 20)
    and, with target, a required --target."""
    parser = argparse.ArgumentParser()
    if iface_required:
        parser.add_argument("--iface", required=True)
    else:
        parser.add_argument("--iface", default="lo")
    if target:
        parser.add_argument("--target", required=True)
    parser.add_argument("--timeout", type=float, default=20)
    return parser.parse_args()


class ControlPointRun:
    """A control point searching for target on iface, and the main loop it
    runs in. finish() keeps the first result only; the proxies in
    subscribed are unsubscribed then, and the loop lingers a moment so
    that the UNSUBSCRIBE goes out."""

    LINGER_MS = 300

    def __init__(self, iface, target):
        self.context = GUPnP.Context.new_full(iface, None, 0, GSSDP.UDAVersion.VERSION_1_0)
        self.control_point = GUPnP.ControlPoint.new(self.context, target)
        self.loop = GLib.MainLoop()
        self.result = None
        self.subscribed = []

    @property
    def done(self):
        return self.result is not None

    def finish(self, result):
        if self.result is None:
            self.result = result
            for proxy in self.subscribed:
                proxy.set_subscribed(False)
            if self.subscribed:
                GLib.timeout_add(self.LINGER_MS, self.loop.quit)
            else:
                GLib.idle_add(self.loop.quit)
        return False

    def run(self, timeout, timeout_result=lambda: "FAIL timeout"):
        """Searches, runs the loop until finish() or the time-out (seconds),
        prints the result and returns the exit code: 0 only on PASS."""
        self.control_point.set_active(True)
        GLib.timeout_add(int(timeout * 1000), lambda: self.finish(timeout_result()))
        self.loop.run()
        print("RESULT " + self.result, flush=True)
        return 0 if self.result == "PASS" else 1
