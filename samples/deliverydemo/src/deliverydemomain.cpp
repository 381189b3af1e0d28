// Lists the pizza delivery service's toppings and pizzas, orders the third
// pizza for a built-in address and prints the delivery time. The command
// line is not looked at.

#include "deliverydemosettings.h"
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
            // Done before find(), so that the SOAP transport is registered when the proxy is
            // looked up.
            Kivo::Drovik::SOAP::TransportFactory::registerFactory();
            Kivo::AutoPtr<Pizzeria::IPizzaDeliveryService> pService =
                Pizzeria::PizzaDeliveryServiceClientHelper::find(Pizzeria::DeliveryDemoSettings::objectURI());

            // The heading is flushed before the first request, so it appears even when the service
            // can't be reached.
            std::cout << "Toppings: " << std::endl;
            // Copies the list out of the proxy, so later calls can't change it.
            const std::vector<Pizzeria::ExtTopping> toppings = pService->getToppings();
            for (const auto& topping : toppings)
                std::cout << topping.getName() << std::endl;

            std::cout << std::endl << "Pizzas: " << std::endl;
            const std::set<std::string> names = pService->getPizzaNames();
            for (const auto& name : names)
                std::cout << name << std::endl;

            // The order index counts in this vector, in the service's order, not in the sorted
            // names printed above.
            const std::vector<Pizzeria::Pizza> pizzas = pService->getPizzas();
            const Pizzeria::DeliveryAddress address = PizzaDemo::deliveryAddress<Pizzeria::DeliveryAddress>();
            // Must come before the indexing below, because operator[] doesn't check the range.
            PizzaDemo::requireOrderedPizza(pizzas.size());
            PizzaDemo::printDeliveryTime(pService->order(pizzas[PizzaDemo::ORDERED_PIZZA], address));
        });
}
