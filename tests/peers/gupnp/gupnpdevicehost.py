"""What the GUPnP peer devices share: their options, the root device made from a
description folder, the answer to query-variable and the main loop that ends with
byebye messages after --duration s or on SIGTERM/SIGINT."""
import argparse, ctypes, os, shutil, signal, tempfile, uuid
import gi
gi.require_version("GUPnP", "1.6"); gi.require_version("GSSDP", "1.6")
from gi.repository import GLib, GSSDP, GUPnP


def log(*a):
    print(*a, flush=True)


def parse_args():
    ap = argparse.ArgumentParser()
    ap.add_argument("--iface", default="lo")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--udn", default="uuid:" + str(uuid.uuid4()))
    ap.add_argument("--duration", type=float, default=30)
    ap.add_argument("--toggle-every", type=float, default=0)
    return ap.parse_args()


def root_device(a, folder, scpds, prefix):
    """The root device of folder/desc.xml (@UDN@ replaced) and the SCPDs, served from a
    temporary folder that run() removes: (device, folder)."""
    tmp = tempfile.mkdtemp(prefix=prefix)
    with open(os.path.join(folder, "desc.xml")) as f:
        desc = f.read().replace("@UDN@", a.udn)
    with open(os.path.join(tmp, "desc.xml"), "w") as f:
        f.write(desc)
    for scpd in scpds:
        shutil.copy(os.path.join(folder, scpd), tmp)
    ctx = GUPnP.Context.new_full(a.iface, None, a.port, GSSDP.UDAVersion.VERSION_1_0)
    return GUPnP.RootDevice.new(ctx, "desc.xml", tmp), tmp


def run(dev, a, tmp, toggle):
    """Announces the device, runs until --duration s or SIGTERM/SIGINT, then says
    byebye; toggle() runs every --toggle-every s when that is set."""
    dev.set_available(True)
    log("READY location=%s udn=%s" % (dev.get_location(), a.udn))
    loop = GLib.MainLoop()
    def finish(*_):
        log("STOPPING (byebye)")
        dev.set_available(False)
        GLib.timeout_add(1000, loop.quit)  # GSSDP paces its queued byebyes; 300 ms lost the last one
        return False
    GLib.timeout_add(int(a.duration * 1000), finish)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, finish)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGINT, finish)
    if a.toggle_every > 0:
        GLib.timeout_add(int(a.toggle_every * 1000), lambda: (toggle(), True)[1])
    loop.run()
    shutil.rmtree(tmp, ignore_errors=True)
    return 0


# GUPnP's query-variable signal passes an uninitialised GValue* that PyGObject cannot
# marshal ("TypeError: unknown type (null)"), so it is answered from a ctypes C callback.
# GUPnP emits it for every evented variable when it builds a subscriber's initial event
# (SEQ 0), and for QueryStateVariable.

gobj = ctypes.CDLL("libgobject-2.0.so.0")
gobj.g_value_init.restype = ctypes.c_void_p
gobj.g_value_init.argtypes = [ctypes.c_void_p, ctypes.c_size_t]
gobj.g_value_set_boolean.argtypes = [ctypes.c_void_p, ctypes.c_int]
gobj.g_value_set_uint.argtypes = [ctypes.c_void_p, ctypes.c_uint]
gobj.g_signal_connect_data.restype = ctypes.c_ulong
gobj.g_signal_connect_data.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p,
                                       ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
ctypes.pythonapi.PyCapsule_GetPointer.restype = ctypes.c_void_p
ctypes.pythonapi.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
QUERY_CB = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p, ctypes.c_void_p)
G_TYPE_BOOLEAN, G_TYPE_UINT = 5 << 2, 7 << 2


def answer_queries(services, value_of, log):
    """Answers query-variable on each service with value_of(name): a bool, an int, or None
    for a variable it does not know. Returns the callback, which the caller keeps for the
    process lifetime."""
    def on_query(_inst, variable, gvalue, _data):
        name = variable.decode()
        val = value_of(name)
        if isinstance(val, bool):
            gobj.g_value_init(gvalue, G_TYPE_BOOLEAN); gobj.g_value_set_boolean(gvalue, int(val))
        elif isinstance(val, int):
            gobj.g_value_init(gvalue, G_TYPE_UINT); gobj.g_value_set_uint(gvalue, val)
        log("QUERY %s" % name)
    query_cb = QUERY_CB(on_query)
    for s in services:
        gobj.g_signal_connect_data(ctypes.pythonapi.PyCapsule_GetPointer(s.__gpointer__, None),
                                   b"query-variable", ctypes.cast(query_cb, ctypes.c_void_p), None, None, 0)
    return query_cb
