#!/usr/bin/python3
"""Stand-in SOAP services for the sample clients' tests, on 127.0.0.1.

usage: spyne_standin.py SERVICE [LIFETIME_SECONDS]
SERVICE: taxid (SOAP 1.1), thermo (SOAP 1.2) or pizza (SOAP 1.1).
Binds an ephemeral port and prints "listening on 127.0.0.1:PORT" first.
For taxid and thermo the last segment of the request path picks the answer:
"full" a complete answer, "nil" one with its nillable values nil, "fault" a
SOAP fault. The pizza service serves "/soap/PizzaDeliveryService/ThePizzeria"
and takes its answers from PIZZERIA_SCENARIO: "full" (the default),
"fault-at-order" (a fault for every order) or "two-pizzas" (only two pizzas).
Exits by itself after LIFETIME_SECONDS (default 60).
Names and namespaces come from the environment, with the clients' defaults."""
import logging
import os
import sys
import threading
from datetime import datetime, timezone

from spyne import (Application, Boolean, ComplexModel, DateTime, Double, Fault, Integer16, Integer64, ServiceBase,
                   Unicode, UnsignedInteger32, rpc)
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


def pizza_application():
    tns = os.environ.get("PIZZERIA_NAMESPACE", "urn:kivo-samples:pizzeria/")
    scenario_name = os.environ.get("PIZZERIA_SCENARIO", "full")

    class Topping(ComplexModel):
        __namespace__ = tns
        _type_info = [("name", Unicode), ("price", UnsignedInteger32)]

    class ExtTopping(Topping):
        __namespace__ = tns
        _type_info = [("addInfo", Unicode)]

    class PizzaDetails(ComplexModel):
        __namespace__ = tns
        _type_info = [("calories", Double), ("carboHydrates", Double), ("percentFat", Double)]

    class Pizza(ComplexModel):
        __namespace__ = tns
        _type_info = [("basePrice", UnsignedInteger32), ("details", PizzaDetails), ("name", Unicode),
                      ("toppings", ExtTopping.customize(max_occurs="unbounded"))]

    class DeliveryAddressDetails(ComplexModel):
        __namespace__ = tns
        _type_info = [("milesAway", Double)]

    class DeliveryAddress(ComplexModel):
        __namespace__ = tns
        _type_info = [("cityName", Unicode), ("details", DeliveryAddressDetails), ("houseNo", Integer16),
                      ("state", Unicode), ("streetName", Unicode), ("personName", Unicode), ("phoneNo", Unicode),
                      ("zip", Unicode)]

    def topping(name, price, info):
        return ExtTopping(name=name, price=price, addInfo=info)

    def pizza(name, price, toppings):
        return Pizza(basePrice=price, details=PizzaDetails(calories=800.0, carboHydrates=90.5, percentFat=21.0),
                     name=name, toppings=toppings)

    toppings = [topping("Cheese", 100, "mozzarella"), topping("Salami", 150, ""), topping("Olives", 80, "black")]
    pizzas = [pizza("Margherita", 450, toppings[:1]), pizza("Salame", 600, toppings[:2]),
              pizza("Vegetariana", 550, [toppings[0], toppings[2]])]
    if scenario_name == "two-pizzas":
        pizzas = pizzas[:2]
    # Sent unsorted and with a duplicate: the clients sort or keep them.
    names = ["Vegetariana", "Margherita", "Salame", "Margherita"]

    def operation(name, returns, *params, **options):
        return rpc(*params, _in_message_name=name, _out_message_name=name + "Reply", _returns=returns,
                   _out_variable_name="return", **options)

    class PizzaDeliveryService(ServiceBase):
        @operation("getAnyPizza", Pizza)
        def getAnyPizza(ctx):
            return pizzas[-1]

        @operation("getMostPopularTopping", ExtTopping)
        def getMostPopularTopping(ctx):
            return toppings[0]

        @operation("getPizzaNames", Unicode.customize(max_occurs="unbounded"))
        def getPizzaNames(ctx):
            return names

        @operation("getPizzas", Pizza.customize(max_occurs="unbounded"))
        def getPizzas(ctx):
            return pizzas

        @operation("getToppings", ExtTopping.customize(max_occurs="unbounded"))
        def getToppings(ctx):
            return toppings

        @operation("getWaitTime", Integer64)
        def getWaitTime(ctx):
            return 1500 * 1000 * 1000

        @operation("order", DateTime, DeliveryAddress, Pizza, _in_variable_names={"deliverTo": "deliverTo"})
        def order(ctx, deliverTo, pizza):
            if scenario_name == "fault-at-order":
                raise Fault(faultcode="Server", faultstring="The oven is cold")
            if deliverTo.personName != "Jane Doe" or deliverTo.houseNo != 4231 or pizza.name != pizzas[2].name:
                raise Fault(faultcode="Client", faultstring="Unexpected order: %s for %s" % (pizza.name,
                                                                                           deliverTo.personName))
            return datetime(2024, 5, 1, 18, 45, 30, tzinfo=timezone.utc)

    # A SOAP action, when one is sent, must name the target namespace and the operation.
    def check_action(ctx):
        action = ctx.transport.req_env.get("HTTP_SOAPACTION", "").strip('"')
        operation = ctx.descriptor.name
        if action and action != tns + operation:
            raise Fault(faultcode="Client", faultstring="Wrong SOAP action %s for %s" % (action, operation))

    PizzaDeliveryService.event_manager.add_listener("method_call", check_action)
    return Application([PizzaDeliveryService], tns=tns, name="PizzaDeliveryService",
                       in_protocol=Soap11(validator="lxml"), out_protocol=Soap11())


def main():
    service = sys.argv[1]
    lifetime = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    app = {"taxid": taxid_application, "thermo": thermo_application, "pizza": pizza_application}[service]()
    import waitress
    server = waitress.create_server(WsgiApplication(app), host="127.0.0.1", port=0, threads=2)
    threading.Timer(lifetime, lambda: os._exit(0)).start()
    print("listening on 127.0.0.1:%d" % int(server.effective_port), flush=True)
    server.run()


main()
