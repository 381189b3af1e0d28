/*
 * Lets tests write and read single SOAP messages without a connection. writeMessage() returns the
 * envelope made around what the callback writes, and bodyElements() and namespaceOf() search such
 * text with regular expressions, not an XML parser. ReplyReader goes the other way: its
 * constructor opens a reply, the test reads the content, and finish() closes the message.
 */
#include "kivo/samplestest/soapsnippets.h"

#include <regex>

namespace Kivo
{
namespace Test
{

using Kivo::Drovik::SerializerBase;

std::string writeMessage(const std::function<void(Kivo::Drovik::Serializer&)>& write)
{
    Kivo::Drovik::SOAP::Serializer serializer;
    std::ostringstream out;
    serializer.setup(out);
    serializer.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    write(serializer);
    serializer.serializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
    return out.str();
}

std::vector<std::string> bodyElements(const std::string& envelope)
{
    // Matches start tags only: "</p:a>" fails at the slash, while "<p:a>" gives "a", without its
    // prefix.
    static const std::regex startTag("<(?:[A-Za-z0-9_.-]+:)?([A-Za-z0-9_.-]+)[\\s/>]");
    const std::string::size_type body = envelope.find("Body>");
    std::vector<std::string> names;
    if (body == std::string::npos)
        return names;
    const std::string rest = envelope.substr(body + 5);
    for (std::sregex_iterator it(rest.begin(), rest.end(), startTag), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

std::string namespaceOf(const std::string& xml, const std::string& localName)
{
    std::smatch match;
    if (!std::regex_search(xml, match, std::regex("<([A-Za-z0-9_]+):" + localName + "[\\s/>]")))
        return "<unqualified or absent>";
    const std::string prefix = match[1];
    // Takes the first declaration of the prefix anywhere in the text, so a prefix bound twice
    // gives its first namespace.
    if (!std::regex_search(xml, match, std::regex("xmlns:" + prefix + "=\"([^\"]*)\"")))
        return "<undeclared>";
    return match[1];
}

ReplyReader::ReplyReader(const std::string& bodyContent, const std::string& namespaceURI)
    : _in("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:p=\"" +
          namespaceURI + "\"><soap:Body><p:mReply>" + bodyContent + "</p:mReply></soap:Body></soap:Envelope>")
{
    _deserializer.setup(_in);
    _deserializer.deserializeMessageBegin("mReply", SerializerBase::MESSAGE_REPLY);
}

void ReplyReader::finish()
{
    _deserializer.deserializeMessageEnd("mReply", SerializerBase::MESSAGE_REPLY);
}

} // namespace Test
} // namespace Kivo
