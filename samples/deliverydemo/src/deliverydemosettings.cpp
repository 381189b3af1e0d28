/*
 * Joins the scheme, the host and port looked up at each call, and the fixed object path into the
 * service's address.
 */
#include "deliverydemosettings.h"

#include "kivo/environment.h"

namespace Pizzeria
{

const char* const DeliveryDemoSettings::TARGET_NAMESPACE = "urn:kivo-samples:pizzeria/";
const char* const DeliveryDemoSettings::OBJECT_PATH = "/soap/PizzaDeliveryService/ThePizzeria";

std::string DeliveryDemoSettings::objectURI()
{
    return "http://" + Kivo::Environment::get("DELIVERYDEMO_ADDRESS", "127.0.0.1:8080") + OBJECT_PATH;
}

} // namespace Pizzeria
