#!/usr/bin/python3
"""Stand-in SOAP services for the sample clients' tests, on 127.0.0.1.

usage: spyne_standin.py SERVICE [LIFETIME_SECONDS]
SERVICE: taxid (SOAP 1.1) or thermo (SOAP 1.2).
Binds an ephemeral port and prints "listening on 127.0.0.1:PORT" first.
The last segment of the request path picks the answer: "full" a complete
answer, "nil" one with its nillable values nil, "fault" a SOAP fault.
Exits by itself after LIFETIME_SECONDS (default 60).
Names and namespaces come from the environment, with the clients' defaults."""
import logging
import os
import sys
import threading
from datetime import datetime, timezone

from spyne import (Application, Boolean, DateTime, Double, Fault, ServiceBase, Unicode, rpc)
from spyne.protocol.soap import Soap11, Soap12
from spyne.server.wsgi import WsgiApplication

logging.basicConfig(level=logging.ERROR)


def scenario(ctx):
    return ctx.transport.req_env.get("PATH_INFO", "").rstrip("/").rsplit("/", 1)[-1]


def taxid_application():
    tns = os.environ.get("TAXIDDEMO_NAMESPACE", "urn:kivo:taxiddemo:types")
    operation = os.environ.get("TAXIDDEMO_CHECK_OPERATION", "checkVat")
    nillable = Unicode(nillable=True, min_occurs=1)

    class TaxIdService(ServiceBase):
        @rpc(Unicode, Unicode, _in_message_name=operation, _out_message_name=operation + "Response",
             _returns=(Unicode, Unicode, DateTime, Boolean, nillable, nillable),
             _out_variable_names=("countryCode", "vatNumber", "requestDate", "valid", "name", "address"))
        def check(ctx, countryCode, vatNumber):
            kind = scenario(ctx)
            if kind == "fault":
                raise Fault(faultcode="Client", faultstring="INVALID_INPUT")
            when = datetime(2024, 5, 1, 12, 30, 0, tzinfo=timezone.utc)
            if kind == "nil":
                return countryCode, vatNumber, when, False, None, None
            return countryCode, vatNumber, when, True, "Kivo Trading GmbH", "Ringstrasse 1, 1010 Wien"

    return Application([TaxIdService], tns=tns, name="TaxIdDemoService",
                       in_protocol=Soap11(validator="lxml"), out_protocol=Soap11())


def thermo_application():
    tns = os.environ.get("THERMODEMO_NAMESPACE", "urn:kivo:thermodemo:")
    nillable = Double(nillable=True, min_occurs=1)

    class ThermoService(ServiceBase):
        @rpc(Double, Unicode, Unicode, _in_message_name="ConvertTemp", _out_message_name="ConvertTempResponse", _returns=nillable,
             _in_variable_names={"temperature": "Temperature", "fromUnit": "FromUnit", "toUnit": "ToUnit"},
             _out_variable_name="ConvertTempResult")
        def convert(ctx, temperature, fromUnit, toUnit):
            kind = scenario(ctx)
            if kind == "fault":
                raise Fault(faultcode="Client", faultstring="Unknown unit")
            if kind == "nil":
                return None
            if fromUnit == "degreeCelsius" and toUnit == "degreeFahrenheit":
                return temperature * 9.0 / 5.0 + 32.0
            raise Fault(faultcode="Client", faultstring="Unsupported conversion")

    return Application([ThermoService], tns=tns, name="ThermoDemo",
                       in_protocol=Soap12(validator="lxml"), out_protocol=Soap12())


def main():
    service = sys.argv[1]
    lifetime = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    app = {"taxid": taxid_application, "thermo": thermo_application}[service]()
    import waitress
    server = waitress.create_server(WsgiApplication(app), host="127.0.0.1", port=0, threads=2)
    threading.Timer(lifetime, lambda: os._exit(0)).start()
    print("listening on 127.0.0.1:%d" % int(server.effective_port), flush=True)
    server.run()


main()
