#ifndef SERVICES_SERVEDREQUEST_H
#define SERVICES_SERVEDREQUEST_H

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/servertransport.h"

#include <functional>
#include <string>

namespace Services
{

// The steps every method handler of the service takes for one request:
// read the request named requestName (its values with readArguments),
// call the object, and answer with the reply named replyName (its values
// with writeResults). A failure before the reply has begun is answered
// with one fault named after the request; a failure while the reply is
// written is dropped, since part of the reply may be out already.
void serveRequest(Kivo::Drovik::ServerTransport& transport, Kivo::Drovik::Deserializer& deserializer,
                  const std::string& requestName, const std::string& replyName,
                  const std::function<void(Kivo::Drovik::Deserializer&)>& readArguments,
                  const std::function<void()>& call,
                  const std::function<void(Kivo::Drovik::Serializer&)>& writeResults);

} // namespace Services

#endif
