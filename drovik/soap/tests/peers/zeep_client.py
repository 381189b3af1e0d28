#!/usr/bin/python3
"""zeep_client.py WSDL_URL: reads the calculator's WSDL from the URL, then
calls add(2, 40) and div(1, 0) and prints "add 42" and "div fault <text>".
Run with Debian's /usr/bin/python3 (python3-zeep)."""
import sys

import zeep
from zeep.transports import Transport

client = zeep.Client(sys.argv[1], transport=Transport(timeout=10, operation_timeout=10))
print("add", client.service.add(2, 40), flush=True)
try:
    print("div", client.service.div(1, 0), flush=True)
except zeep.exceptions.Fault as fault:
    print("div fault", fault.message, flush=True)
