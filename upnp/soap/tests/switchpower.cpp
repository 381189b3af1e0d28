/*
 * Carries the switch actions across a transport, with the client half and the server half side by
 * side. A proxy method writes a request message, waits for the response and reads its result; on
 * the serving end the skeleton picks a handler by action name, which reads the arguments, runs the
 * object and writes the reply. The two halves share no code for the envelope, so action and
 * argument names must be kept equal by hand on both sides, and a reply bears the action's name
 * with "Response" added.
 */
#include "switchpower.h"

#include "kivo/drovik/servertransport.h"
#include "kivo/drovik/transport.h"
#include "kivo/upnp/upnpexception.h"

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{
namespace Test
{

using Kivo::Drovik::Deserializer;
using Kivo::Drovik::Serializer;
using Kivo::Drovik::SerializerBase;

const std::string SwitchPower::TYPE_ID = "SwitchPower";
// Doubles as the namespace property set on requests and replies, so a peer sees the same text here
// and in the device description.
const std::string SwitchPower::SERVICE_TYPE = "urn:schemas-upnp-org:service:SwitchPower:1";

void SwitchPowerRemoteObject::setTarget(bool value)
{
    ++calls;
    _status = value;
}

bool SwitchPowerRemoteObject::getStatus()
{
    ++calls;
    return _status;
}

void SwitchPowerRemoteObject::fail(Kivo::Int32 code)
{
    // Counted before the throw, so calls that end in a fault show up in the counter too.
    ++calls;
    throw UPnPException("Switch jammed", code);
}

// Runs one request and response. writeArgs fills the space between the message's begin and end,
// and readResult does the same for the response, before endRequest closes the exchange they borrow
// their streams from.
void SwitchPowerProxy::call(const std::string& action, const std::function<void(Serializer&)>& writeArgs,
                            const std::function<void(Deserializer&)>& readResult)
{
    Kivo::Drovik::Transport& transport = drovik__transport();
    // The transport gets the namespace before the request begins; the serializer gets it
    // separately below, before the message begins.
    transport.setAttribute(SerializerBase::PROP_NAMESPACE, SERVICE_TYPE);
    Serializer& ser =
        transport.beginRequest(drovik__objectId(), drovik__typeId(), action, SerializerBase::MESSAGE_REQUEST);
    try
    {
        ser.pushProperty(SerializerBase::PROP_NAMESPACE, SERVICE_TYPE);
        ser.serializeMessageBegin(action, SerializerBase::MESSAGE_REQUEST);
        writeArgs(ser);
        ser.serializeMessageEnd(action, SerializerBase::MESSAGE_REQUEST);
        Deserializer& deser = transport.sendRequest(drovik__objectId(), drovik__typeId(), action,
                                                    SerializerBase::MESSAGE_REQUEST);
        // For "GetStatus" this expects a message named "GetStatusResponse".
        deser.deserializeMessageBegin(action + "Response", SerializerBase::MESSAGE_REPLY);
        readResult(deser);
        deser.deserializeMessageEnd(action + "Response", SerializerBase::MESSAGE_REPLY);
    }
    catch (...)
    {
        // The request is ended on this path as well as on the normal one; the bare throw then
        // hands on the exception with its own type, which callers such as the fail test rely on.
        transport.endRequest();
        throw;
    }
    transport.endRequest();
}

void SwitchPowerProxy::setTarget(bool value)
{
    call(
        "SetTarget", [value](Serializer& ser) { ser.serialize("newTargetValue", value); },
        [](Deserializer&) {});
}

bool SwitchPowerProxy::getStatus()
{
    bool status = false;
    // Capturing status by reference works because call runs the reader before it returns.
    call(
        "GetStatus", [](Serializer&) {},
        [&status](Deserializer& deser) { deser.deserialize("ResultStatus", true, status); });
    return status;
}

void SwitchPowerProxy::fail(Kivo::Int32 code)
{
    call(
        "Fail", [code](Serializer& ser) { ser.serialize("ErrorCode", code); }, [](Deserializer&) {});
}

void SwitchPowerProxy::setTargetOneWay(bool value)
{
    Kivo::Drovik::Transport& transport = drovik__transport();
    transport.setAttribute(SerializerBase::PROP_NAMESPACE, SERVICE_TYPE);
    try
    {
        // Opened inside the try, so endRequest also follows when the message cannot be begun.
        Serializer& ser = transport.beginMessage(drovik__objectId(), drovik__typeId(), "SetTarget",
                                                 SerializerBase::MESSAGE_REQUEST);
        ser.pushProperty(SerializerBase::PROP_NAMESPACE, SERVICE_TYPE);
        ser.serializeMessageBegin("SetTarget", SerializerBase::MESSAGE_REQUEST);
        ser.serialize("newTargetValue", value);
        ser.serializeMessageEnd("SetTarget", SerializerBase::MESSAGE_REQUEST);
        transport.sendMessage(drovik__objectId(), drovik__typeId(), "SetTarget",
                              SerializerBase::MESSAGE_REQUEST);
    }
    catch (...)
    {
        transport.endRequest();
        throw;
    }
    transport.endRequest();
}

// The operation reads the arguments and runs the object completely before sendReply, so a failure
// in either can still be answered with a fault instead of a half-written reply.
void SwitchPowerMethodHandler::invoke(Kivo::Drovik::ServerTransport& transport, Deserializer& deserializer,
                                      Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pRemoteObject)
{
    ResultWriter writeResult;
    try
    {
        // Gives null for an object of another type as well as for a null pointer; both end as a
        // fault.
        SwitchPower* pSwitch = dynamic_cast<SwitchPower*>(pRemoteObject.get());
        if (!pSwitch)
            throw Kivo::NullPointerException("remote object");
        deserializer.deserializeMessageBegin(_action, SerializerBase::MESSAGE_REQUEST);
        writeResult = _op(*pSwitch, deserializer);
    }
    catch (...)
    {
        sendFault(transport, _action);
        return;
    }
    // Outside the try: once a reply has begun, an error in writing it goes to the caller and no
    // fault is sent after it.
    Serializer& ser = transport.sendReply(SerializerBase::MESSAGE_REPLY);
    ser.pushProperty(SerializerBase::PROP_NAMESPACE, SwitchPower::SERVICE_TYPE);
    ser.serializeMessageBegin(_action + "Response", SerializerBase::MESSAGE_REPLY);
    writeResult(ser);
    ser.serializeMessageEnd(_action + "Response", SerializerBase::MESSAGE_REPLY);
}

SwitchPowerSkeleton::SwitchPowerSkeleton()
{
    addMethodHandler("SetTarget",
                     new SwitchPowerMethodHandler("SetTarget",
                                                  [](SwitchPower& sp, Deserializer& deser)
                                                  {
                                                      bool value = false;
                                                      deser.deserialize("newTargetValue", true, value);
                                                      // The rest of the request is read before the object
                                                      // is touched, so a malformed message leaves the
                                                      // switch as it was.
                                                      deser.deserializeMessageEnd(
                                                          "SetTarget", SerializerBase::MESSAGE_REQUEST);
                                                      sp.setTarget(value);
                                                      // No output arguments, yet a writer is still needed:
                                                      // invoke calls it unchecked, and an empty
                                                      // std::function would throw.
                                                      return [](Serializer&) {};
                                                  }));
    addMethodHandler("GetStatus",
                     new SwitchPowerMethodHandler(
                         "GetStatus",
                         [](SwitchPower& sp, Deserializer& deser)
                         {
                             deser.deserializeMessageEnd("GetStatus", SerializerBase::MESSAGE_REQUEST);
                             bool status = sp.getStatus();
                             // Captures by value, since the writer runs after this operation has
                             // returned.
                             return [status](Serializer& ser) { ser.serialize("ResultStatus", status); };
                         }));
    addMethodHandler("Fail", new SwitchPowerMethodHandler("Fail",
                                                          [](SwitchPower& sp, Deserializer& deser)
                                                          {
                                                              Kivo::Int32 code = 0;
                                                              deser.deserialize("ErrorCode", true, code);
                                                              deser.deserializeMessageEnd(
                                                                  "Fail", SerializerBase::MESSAGE_REQUEST);
                                                              sp.fail(code);
                                                              return [](Serializer&) {};
                                                          }));
}

} // namespace Test
} // namespace SOAP
} // namespace UPnP
} // namespace Kivo
