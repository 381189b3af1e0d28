"""GUPnP's query-variable signal passes an uninitialised GValue* that PyGObject cannot
marshal ("TypeError: unknown type (null)"), so it is answered from a ctypes C callback.
GUPnP emits it for every evented variable when it builds a subscriber's initial event
(SEQ 0), and for QueryStateVariable."""
import ctypes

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
