#!/usr/bin/python3
"""Real UPnP DimmableLight:1 (GUPnP 1.6 through python3-gi): SwitchPower:1 + Dimming:1, both evented.
Run inside a private netns only (it multicasts SSDP on the chosen interface).

  gupnp_light.py [--iface lo] [--port 0] [--udn uuid:...] [--duration 30] [--toggle-every 0]

Serves light/desc.xml (@UDN@ replaced), light/SwitchPower1.xml and light/Dimming1.xml (standard SCPDs)
over GUPnP's HTTP server. Control and event URLs are GUPnP-shaped as written in desc.xml:
/SwitchPower/Control, /SwitchPower/Event, /Dimming/Control, /Dimming/Event; the description is at
/<udn without "uuid:">.xml.
SwitchPower: SetTarget (Status follows, evented), GetTarget, GetStatus.
Dimming: SetLoadLevelTarget (LoadLevelStatus follows, evented), GetLoadLevelTarget, GetLoadLevelStatus,
StepUp/StepDown (by StepDelta, clamped to 0..100, evented), SetStepDelta/GetStepDelta (StepDelta
evented), SetRampRate/GetRampRate, GetIsRamping, GetRampPaused, GetRampTime, GetOnEffectParameters;
the ramp and on-effect setters answer 602 Optional Action Not Implemented.
Start values: Status 0, LoadLevelStatus 100, StepDelta 10, RampRate 20.
--toggle-every N flips Status every N s. After --duration s or SIGTERM/SIGINT: byebye, exit 0.
Prints 'READY location=<url> udn=<udn>', then ACTION / STATE / QUERY lines.
"""
import os, sys
import gi
gi.require_version("GUPnP", "1.6")
from gi.repository import GObject
from gupnpdevicehost import answer_queries, log, parse_args, root_device, run

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "light")
SWITCH = "urn:schemas-upnp-org:service:SwitchPower:1"
DIMMING = "urn:schemas-upnp-org:service:Dimming:1"

def gbool(v):
    g = GObject.Value(GObject.TYPE_BOOLEAN); g.set_boolean(bool(v)); return g

def guint(v):
    g = GObject.Value(GObject.TYPE_UINT); g.set_uint(int(v)); return g

def main():
    a = parse_args()
    dev, tmp = root_device(a, HERE, ["SwitchPower1.xml", "Dimming1.xml"], "gupnp-light-")
    # get_service() builds a NEW GUPnPService on every call and the newest takes over the URLs:
    # call it once per service and keep the objects.
    sw = dev.get_service(SWITCH)
    dim = dev.get_service(DIMMING)
    st = {"Target": False, "Status": False}
    lv = {"LoadLevelTarget": 100, "LoadLevelStatus": 100, "StepDelta": 10, "RampRate": 20,
          "IsRamping": False, "RampPaused": False}

    def set_status(v):
        st["Target"] = st["Status"] = bool(v)
        sw.notify_value("Status", gbool(v))
        log("STATE Status=%d" % v)

    def set_level(v):
        v = max(0, min(100, int(v)))
        lv["LoadLevelTarget"] = lv["LoadLevelStatus"] = v
        dim.notify_value("LoadLevelStatus", guint(v))
        log("STATE LoadLevelStatus=%d" % v)

    def on_switch(service, action):
        name = action.get_name()
        if name == "SetTarget":
            v = action.get_value("newTargetValue", GObject.TYPE_BOOLEAN)
            log("ACTION SetTarget newTargetValue=%s" % v)
            action.return_success(); set_status(v)
        elif name == "GetTarget":
            log("ACTION GetTarget"); action.set_value("RetTargetValue", gbool(st["Target"])); action.return_success()
        elif name == "GetStatus":
            log("ACTION GetStatus"); action.set_value("ResultStatus", gbool(st["Status"])); action.return_success()

    def on_dim(service, action):
        name = action.get_name()
        if name == "SetLoadLevelTarget":
            v = int(action.get_value("newLoadlevelTarget", GObject.TYPE_UINT))
            log("ACTION SetLoadLevelTarget newLoadlevelTarget=%d" % v)
            if v > 100:
                action.return_error(402, "Invalid Args"); return
            action.return_success(); set_level(v)
        elif name in ("StepUp", "StepDown"):
            log("ACTION %s" % name)
            d = lv["StepDelta"] if name == "StepUp" else -lv["StepDelta"]
            action.return_success(); set_level(lv["LoadLevelStatus"] + d)
        elif name == "GetLoadLevelStatus":
            log("ACTION GetLoadLevelStatus")
            action.set_value("retLoadlevelStatus", guint(lv["LoadLevelStatus"])); action.return_success()
        elif name == "GetLoadLevelTarget":
            log("ACTION GetLoadLevelTarget")
            action.set_value("GetLoadlevelTarget", guint(lv["LoadLevelTarget"])); action.return_success()
        elif name in ("SetStepDelta", "SetRampRate"):
            var = name[3:]
            v = int(action.get_value("new" + var, GObject.TYPE_UINT))
            log("ACTION %s new%s=%d" % (name, var, v))
            if v > 100 or (var == "StepDelta" and v < 1):
                action.return_error(402, "Invalid Args"); return
            lv[var] = v
            action.return_success(); dim.notify_value(var, guint(v))
        elif name in ("GetStepDelta", "GetRampRate"):
            var = name[3:]
            log("ACTION %s" % name); action.set_value("ret" + var, guint(lv[var])); action.return_success()
        elif name in ("GetIsRamping", "GetRampPaused"):
            var = name[3:]
            log("ACTION %s" % name); action.set_value("ret" + var, gbool(lv[var])); action.return_success()
        elif name == "GetRampTime":
            log("ACTION GetRampTime"); action.set_value("retRampTime", guint(0)); action.return_success()
        elif name == "GetOnEffectParameters":
            log("ACTION GetOnEffectParameters")
            v = GObject.Value(GObject.TYPE_STRING); v.set_string("Default")
            action.set_value("retOnEffect", v); action.set_value("retOnEffectLevel", guint(100))
            action.return_success()
        else:
            log("ACTION %s (not implemented)" % name)
            action.return_error(602, "Optional Action Not Implemented")

    query_cb = answer_queries([sw, dim], lambda name: st.get(name, lv.get(name)), log)

    # GUPnP answers 401 Invalid Action unless a handler is connected with the action name as detail.
    for name in ("SetTarget", "GetTarget", "GetStatus"):
        sw.connect("action-invoked::" + name, on_switch)
    for name in ("SetLoadLevelTarget", "GetLoadLevelTarget", "GetLoadLevelStatus", "SetOnEffectLevel",
                 "SetOnEffect", "GetOnEffectParameters", "StepUp", "StepDown", "StartRampUp",
                 "StartRampDown", "StopRamp", "StartRampToLevel", "SetStepDelta", "GetStepDelta",
                 "SetRampRate", "GetRampRate", "PauseRamp", "ResumeRamp", "GetIsRamping",
                 "GetRampPaused", "GetRampTime"):
        dim.connect("action-invoked::" + name, on_dim)
    return run(dev, a, tmp, lambda: set_status(not st["Status"]))

if __name__ == "__main__":
    sys.exit(main())
