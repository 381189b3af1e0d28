/*
 * Supplies the service's namespace and the URI to reach it.
 */
#include "deliverydocdemosettings.h"

#include "kivo/environment.h"

namespace Pizzeria
{

const char* const DeliveryDocDemoSettings::TARGET_NAMESPACE = "urn:kivo-samples:pizzeria/";
const char* const DeliveryDocDemoSettings::OBJECT_PATH = "/soap/PizzaDeliveryService/ThePizzeria";

std::string DeliveryDocDemoSettings::objectURI()
{
    // The variable replaces host and port only; scheme and path are fixed.
    return "http://" + Kivo::Environment::get("DELIVERYDOCDEMO_ADDRESS", "127.0.0.1:8080") + OBJECT_PATH;
}

} // namespace Pizzeria
