/*
 * Turns a C++ call into one SOAP exchange. register_ hands callOperation the names of the
 * operation and two lambdas: the first writes the input parameters, the second reads the reply
 * into the caller's output references. The names repeat the generated interface's annotations, and
 * the wire test compares those with the same literals, so a change in the schema has to be
 * followed here by hand.
 */
#include "rosterproxy.h"

#include "kivo/drovik/typedeserializer.h"
#include "kivo/drovik/typeserializer.h"
#include "kivo/samples/operationcall.h"

using Kivo::Drovik::SchemaDateValue;
using Kivo::Drovik::SchemaTimeValue;
using Kivo::Drovik::SerializerBase;

namespace RosterClient
{

namespace
{

// The class annotation: namespace="urn:kivo:roster"; the method's: action,
// name and replyName.
const std::string NAMESPACE("urn:kivo:roster");
const std::string ACTION("urn:kivo:roster#Register");
const std::string REQUEST("Register");
const std::string REPLY("RegisterResponse");
// Every parameter's annotation: namespace (empty), the schema leaves them
// unqualified.
const std::string PARAMETER_NAMESPACE("");

} // namespace

RosterProxy::RosterProxy(const std::string& objectId) : Kivo::Drovik::Proxy(objectId) {}

RosterProxy::~RosterProxy() = default;

const std::string& RosterProxy::drovik__typeId() const
{
    // A function-local static, so the returned reference stays valid after the call.
    static const std::string typeId("Roster");
    return typeId;
}

void RosterProxy::register_(const std::string& name, const SchemaDateValue& born,
                            const SchemaTimeValue& arrives, const Kivo::Optional<std::string>& nickname,
                            std::vector<int> score, std::string& name2, SchemaDateValue& born2,
                            SchemaTimeValue& arrives2, Kivo::Optional<std::string>& nickname2,
                            std::vector<int>& score2)
{
    // Both lambdas capture this call's parameters by reference, so they must not outlive
    // register_.
    Kivo::Samples::callOperation(
        *this, NAMESPACE, &ACTION, REQUEST, REPLY,
        [&](Kivo::Drovik::Serializer& serializer)
        {
            // Applies to the five parameters that follow, until the matching popProperty; one
            // serialized outside the pair would not get the empty namespace.
            serializer.pushProperty(SerializerBase::PROP_NAMESPACE, PARAMETER_NAMESPACE);
            Kivo::Drovik::TypeSerializer<std::string>::serialize("name", name, serializer);
            Kivo::Drovik::TypeSerializer<SchemaDateValue>::serialize("born", born, serializer);
            Kivo::Drovik::TypeSerializer<SchemaTimeValue>::serialize("arrives", arrives, serializer);
            Kivo::Drovik::TypeSerializer<Kivo::Optional<std::string>>::serialize("nickname", nickname,
                                                                                 serializer);
            Kivo::Drovik::TypeSerializer<std::vector<int>>::serialize("score", score, serializer);
            serializer.popProperty(SerializerBase::PROP_NAMESPACE);
        },
        [&](Kivo::Drovik::Deserializer& deserializer)
        {
            deserializer.pushProperty(SerializerBase::PROP_NAMESPACE, PARAMETER_NAMESPACE);
            // Outputs travel under the plain names: name2 is read from "name". The flag is true
            // for the three values a reply must carry, false for nickname and score.
            Kivo::Drovik::TypeDeserializer<std::string>::deserialize("name", true, deserializer, name2);
            Kivo::Drovik::TypeDeserializer<SchemaDateValue>::deserialize("born", true, deserializer, born2);
            Kivo::Drovik::TypeDeserializer<SchemaTimeValue>::deserialize("arrives", true, deserializer,
                                                                         arrives2);
            // A reply without a nickname must not leave the caller's old value: the test passes in
            // "stale" and expects an unspecified one.
            nickname2.clear();
            Kivo::Drovik::TypeDeserializer<Kivo::Optional<std::string>>::deserialize("nickname", false,
                                                                                     deserializer, nickname2);
            // Likewise a caller's {42} has to end up empty when the reply has no score elements.
            score2.clear();
            Kivo::Drovik::TypeDeserializer<std::vector<int>>::deserialize("score", false, deserializer,
                                                                          score2);
            deserializer.popProperty(SerializerBase::PROP_NAMESPACE);
        });
}

} // namespace RosterClient
