#include "thermodemoproxy.h"

#include "thermodemosettings.h"

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/staticinitguard.h"
#include "kivo/drovik/transport.h"
#include "kivo/drovik/typedeserializer.h"
#include "kivo/drovik/typeserializer.h"

using Kivo::Drovik::SerializerBase;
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
    StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"ConvertTemp", "Temperature", "FromUnit", "ToUnit",
                                                "ConvertTempResult"};
    static const std::string NAMESPACE(ThermoDemoSettings::current().namespaceURI);
    static const std::string ACTION(NAMESPACE + DROVIK__NAMES[0]);
    DROVIK__NAMES__GUARD.release();

    Kivo::Drovik::Transport& transport = drovik__transport();
    transport.setAttribute(SerializerBase::PROP_NAMESPACE, NAMESPACE);
    transport.setAttribute(SerializerBase::PROP_ACTION, ACTION);
    Kivo::Drovik::Serializer& serializer = transport.beginRequest(
        drovik__objectId(), drovik__typeId(), DROVIK__NAMES[0], SerializerBase::MESSAGE_REQUEST);
    serializer.pushProperty(SerializerBase::PROP_NAMESPACE, NAMESPACE);
    serializer.serializeMessageBegin(DROVIK__NAMES[0], SerializerBase::MESSAGE_REQUEST);
    Kivo::Drovik::TypeSerializer<double>::serialize(DROVIK__NAMES[1], temperature, serializer);
    Kivo::Drovik::TypeSerializer<std::string>::serialize(DROVIK__NAMES[2], fromUnit, serializer);
    Kivo::Drovik::TypeSerializer<std::string>::serialize(DROVIK__NAMES[3], toUnit, serializer);
    serializer.serializeMessageEnd(DROVIK__NAMES[0], SerializerBase::MESSAGE_REQUEST);
    serializer.popProperty(SerializerBase::PROP_NAMESPACE);

    Kivo::Drovik::Deserializer& deserializer = transport.sendRequest(
        drovik__objectId(), drovik__typeId(), DROVIK__NAMES[0], SerializerBase::MESSAGE_REQUEST);
    deserializer.pushProperty(SerializerBase::PROP_NAMESPACE, NAMESPACE);
    StaticInitGuard DROVIK__REPLY_NAME__GUARD;
    static const std::string DROVIK__REPLY_NAME("ConvertTempResponse");
    DROVIK__REPLY_NAME__GUARD.release();
    deserializer.deserializeMessageBegin(DROVIK__REPLY_NAME, SerializerBase::MESSAGE_REPLY);
    Kivo::Drovik::TypeDeserializer<double>::deserialize(DROVIK__NAMES[4], true, deserializer,
                                                        convertTempResult);
    deserializer.deserializeMessageEnd(DROVIK__REPLY_NAME, SerializerBase::MESSAGE_REPLY);
    deserializer.popProperty(SerializerBase::PROP_NAMESPACE);
    transport.endRequest();
}

} // namespace Kelvix
