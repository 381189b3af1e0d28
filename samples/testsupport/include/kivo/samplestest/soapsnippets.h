#ifndef KIVO_SAMPLESTEST_SOAPSNIPPETS_H
#define KIVO_SAMPLESTEST_SOAPSNIPPETS_H

#include "kivo/drovik/soap/deserializer.h"
#include "kivo/drovik/soap/serializer.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// The SOAP 1.1 request envelope of a message "m" whose values write writes.
std::string writeMessage(const std::function<void(Kivo::Drovik::Serializer&)>& write);

// The local names of the start tags inside the envelope's body, in order,
// the message element first.
std::vector<std::string> bodyElements(const std::string& envelope);

// The namespace URI of the first element with that local name in xml,
// found through its prefix; a marker text when it has none.
std::string namespaceOf(const std::string& xml, const std::string& localName);

// A reply "mReply" whose body holds bodyContent (elements may use the
// prefix "p" of namespace and "xsi"), opened for reading its values.
class ReplyReader
{
public:
    explicit ReplyReader(const std::string& bodyContent, const std::string& namespaceURI = "urn:test");

    Kivo::Drovik::Deserializer& deserializer() { return _deserializer; }
    // Reads the end of the reply.
    void finish();

private:
    std::istringstream _in;
    Kivo::Drovik::SOAP::Deserializer _deserializer;
};

} // namespace Test
} // namespace Kivo

#endif
