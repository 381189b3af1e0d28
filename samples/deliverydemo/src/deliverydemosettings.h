#ifndef PIZZERIA_DELIVERYDEMOSETTINGS_H
#define PIZZERIA_DELIVERYDEMOSETTINGS_H

#include <string>

namespace Pizzeria
{

// Where the pizza delivery service lives: the host and port come from the
// environment variable DELIVERYDEMO_ADDRESS when it is set, else the
// service is looked for on this machine.
struct DeliveryDemoSettings
{
    // The service's target namespace, the namespace of every message.
    static const char* const TARGET_NAMESPACE;
    static const char* const OBJECT_PATH;

    // "http://<host>:<port>/soap/PizzaDeliveryService/ThePizzeria".
    static std::string objectURI();
};

} // namespace Pizzeria

#endif
