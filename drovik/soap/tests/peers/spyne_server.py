#!/usr/bin/python3
"""spyne_server.py: a SOAP 1.1 calculator (add, div; document/literal
wrapped, namespace urn:ixcalc) on 127.0.0.1 and an ephemeral port. Prints
"listening on PORT" and stops by itself after 60 seconds.
Run with Debian's /usr/bin/python3 (python3-spyne, python3-waitress)."""
import logging
import os
import threading

import waitress
from spyne import Application, Fault, Integer32, ServiceBase, rpc
from spyne.protocol.soap import Soap11
from spyne.server.wsgi import WsgiApplication


class Calc(ServiceBase):
    @rpc(Integer32, Integer32, _returns=Integer32)
    def add(ctx, a, b):
        return a + b

    @rpc(Integer32, Integer32, _returns=Integer32)
    def div(ctx, a, b):
        if b == 0:
            raise Fault(faultcode="Client", faultstring="Division by zero")
        return a // b


logging.basicConfig(level=logging.WARNING)
app = WsgiApplication(Application([Calc], tns="urn:ixcalc", name="calc",
                                  in_protocol=Soap11(validator="lxml"), out_protocol=Soap11()))
threading.Timer(60, lambda: os._exit(0)).start()
server = waitress.create_server(app, host="127.0.0.1", port=0, threads=2)
print("listening on %s" % server.effective_port, flush=True)
server.run()
