// Lists the pizza delivery service's toppings and pizzas, orders the third
// pizza for a built-in address and prints the delivery time, in document
// style. The command line is not looked at.

#include "deliverydocdemosettings.h"
#include "pizzadeliveryserviceproxy.h"

#include "kivo/datetimeformatter.h"
#include "kivo/drovik/soap/transportfactory.h"
#include "kivo/exception.h"
#include "kivo/numberformatter.h"
#include "kivo/samples/clientmain.h"

#include <iostream>

namespace
{

// The pizza ordered: the third on the menu.
const std::size_t ORDERED_PIZZA = 2;

} // namespace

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
            Pizzeria::DeliveryAddress address;
            address.setPersonName("Jane Doe");
            address.setStreetName("Walnut Street");
            address.setHouseNo(4231);
            address.setCityName("Springfield");
            address.setZip("76543");
            address.setState("NT");
            address.setPhoneNo("(939) 123 4567");
            if (pizzas.size() <= ORDERED_PIZZA)
                throw Kivo::DataException("The service offers too few pizzas to order the third one",
                                          Kivo::NumberFormatter::format(pizzas.size()) + " offered");
            Kivo::DateTime deliveryTime;
            pService->order(address, pizzas[ORDERED_PIZZA], deliveryTime);

            std::cout << std::endl
                      << "Delivery Time: "
                      << Kivo::DateTimeFormatter::format(deliveryTime, "%Y-%m-%d %H:%M:%S",
                                                         Kivo::DateTimeFormatter::UTC)
                      << std::endl;
        });
}
