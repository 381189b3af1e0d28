// Lists the pizza delivery service's toppings and pizzas, orders the third
// pizza for a built-in address and prints the delivery time, in document
// style. The command line is not looked at.

#include "deliverydocdemosettings.h"
#include "pizzadeliveryserviceproxy.h"

#include "kivo/drovik/soap/transportfactory.h"
#include "kivo/samples/clientmain.h"
#include "kivo/samples/pizzademo.h"

#include <iostream>

namespace PizzaDemo = Kivo::Samples::PizzaDemo;

int main(int, char**)
{
    return Kivo::Samples::runClient(
        []
        {
            Kivo::Drovik::SOAP::TransportFactory::registerFactory();
            Kivo::AutoPtr<Pizzeria::IPizzaDeliveryService> pService =
                Pizzeria::PizzaDeliveryServiceClientHelper::find(
                    Pizzeria::DeliveryDocDemoSettings::objectURI());

            std::cout << "Toppings: " << std::endl;
            std::vector<Pizzeria::ExtTopping> toppings;
            pService->getToppings(toppings);
            for (const auto& topping : toppings)
                std::cout << topping.getName() << std::endl;

            std::cout << std::endl << "Pizzas: " << std::endl;
            std::vector<std::string> names;
            pService->getPizzaNames(names);
            for (const auto& name : names)
                std::cout << name << std::endl;

            std::vector<Pizzeria::Pizza> pizzas;
            pService->getPizzas(pizzas);
            const Pizzeria::DeliveryAddress address = PizzaDemo::deliveryAddress<Pizzeria::DeliveryAddress>();
            PizzaDemo::requireOrderedPizza(pizzas.size());
            // The reply's time replaces the current one.
            Kivo::DateTime deliveryTime;
            pService->order(address, pizzas[PizzaDemo::ORDERED_PIZZA], deliveryTime);
            PizzaDemo::printDeliveryTime(deliveryTime);
        });
}
