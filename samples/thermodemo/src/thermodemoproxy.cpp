/*
 * Turns a call of convertTemp into one SOAP exchange. The names are set up once as function
 * statics, then callOperation() gets them with two callbacks: one writes the three parameters, the
 * other reads the result straight into the caller's variable.
 */
#include "thermodemoproxy.h"

#include "thermodemosettings.h"

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/staticinitguard.h"
#include "kivo/drovik/transport.h"
#include "kivo/drovik/typedeserializer.h"
#include "kivo/drovik/typeserializer.h"
#include "kivo/samples/operationcall.h"

using Kivo::Drovik::StaticInitGuard;

namespace Kelvix
{

ThermoDemoProxy::ThermoDemoProxy(const std::string& objectId) : Kivo::Drovik::Proxy(objectId) {}

ThermoDemoProxy::~ThermoDemoProxy() = default;

const std::string& ThermoDemoProxy::drovik__typeId() const
{
    return IThermoDemo::drovik__typeId();
}

void ThermoDemoProxy::convertTemp(double temperature, const std::string& fromUnit, const std::string& toUnit,
                                  double& convertTempResult)
{
    // Covers the setup of the statics below and is released before the call, so it does not span
    // the wait for the service.
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"ConvertTemp", "Temperature", "FromUnit", "ToUnit",
                                                "ConvertTempResult"};
    static const std::string NAMESPACE(ThermoDemoSettings::current().namespaceURI);
    // Joined without a separator, so the namespace must end in one: "urn:kivo:thermodemo:" gives
    // "urn:kivo:thermodemo:ConvertTemp".
    static const std::string ACTION(NAMESPACE + DROVIK__NAMES[0]);
    static const std::string DROVIK__REPLY_NAME("ConvertTempResponse");
    DROVIK__NAMES__GUARD.release();

    Kivo::Samples::callOperation(
        *this, NAMESPACE, &ACTION, DROVIK__NAMES[0], DROVIK__REPLY_NAME,
        [&](Kivo::Drovik::Serializer& serializer)
        {
            Kivo::Drovik::TypeSerializer<double>::serialize(DROVIK__NAMES[1], temperature, serializer);
            Kivo::Drovik::TypeSerializer<std::string>::serialize(DROVIK__NAMES[2], fromUnit, serializer);
            Kivo::Drovik::TypeSerializer<std::string>::serialize(DROVIK__NAMES[3], toUnit, serializer);
        },
        [&](Kivo::Drovik::Deserializer& deserializer)
        {
            // The true makes the result mandatory: a reply without the element raises an exception
            // instead of leaving convertTempResult unset.
            Kivo::Drovik::TypeDeserializer<double>::deserialize(DROVIK__NAMES[4], true, deserializer,
                                                                convertTempResult);
        });
}

} // namespace Kelvix
