/*
 * Plays SAX events from short text tokens and joins recorded tokens into one string, so that tests
 * can compare event streams as text. Each parse form of the reader notes how it was called and
 * then runs the stored script, whatever document it was given. The script normally calls play,
 * which looks up the handlers anew for each token, so they must be set before the parse.
 */
#include "saxscript.h"

#include "kivo/xml/saxexception.h"

#include <cstring>

namespace Kivo
{
namespace XML
{
namespace Testing
{

std::string join(const Events& events)
{
    std::string text;
    for (const std::string& event : events)
        text += (text.empty() ? "" : "|") + event;
    return text;
}

ScriptedReader::ScriptedReader()
{
    _features[FEATURE_NAMESPACES] = true;
    _features[FEATURE_NAMESPACE_PREFIXES] = true;
}

ScriptedReader::~ScriptedReader() {}

void ScriptedReader::setEvents(const Events& events)
{
    // The list is copied into the script because it runs later, at each parse, when the caller's
    // list may be gone.
    _script = [events](ScriptedReader& reader)
    {
        reader.play("startdoc");
        for (const std::string& token : events)
            reader.play(token);
        reader.play("enddoc");
    };
}

// Whole words and prefixes are tried before single characters. The empty token must be refused
// before the strchr tests, because strchr also finds the terminating zero and would accept it. The
// last test names the known characters again so that a valid token without a handler is dropped,
// and only an unknown one throws.
void ScriptedReader::play(const std::string& token)
{
    // A handler that is not set drops the event, as in a real reader.
    static const AttributesImpl noAttributes;
    // Taking substr(1) of an empty string would throw std::out_of_range, so the empty token is
    // passed on to get its SAXException below.
    std::string rest = token.empty() ? token : token.substr(1);
    // Splits at the first separator only: "p=u=v" gives "p" and "u=v". Without a separator the
    // second part is empty.
    auto between = [&rest](char separator, std::string& first, std::string& second)
    {
        std::string::size_type at = rest.find(separator);
        first = rest.substr(0, at);
        second = at == std::string::npos ? std::string() : rest.substr(at + 1);
    };
    auto starts = [&token](const char* prefix, std::string& value)
    {
        std::string p(prefix);
        // A token shorter than the prefix simply compares unequal, and value is then left
        // untouched for the next attempt.
        if (token.compare(0, p.size(), p) != 0)
            return false;
        value = token.substr(p.size());
        return true;
    };
    ContentHandler* c = _pContentHandler;
    LexicalHandler* l = _pLexicalHandler;
    DTDHandler* d = _pDTDHandler;
    std::string name, value;
    if (token == "startdoc")
    {
        if (c)
            c->startDocument();
    }
    else if (token == "enddoc")
    {
        if (c)
            c->endDocument();
    }
    else if (token == "[" || token == "]" || token == "enddtd")
    {
        if (l && token == "[")
            l->startCDATA();
        else if (l && token == "]")
            l->endCDATA();
        else if (l)
            l->endDTD();
    }
    else if (starts("dtd:", name))
    {
        if (l)
            l->startDTD(name, "", "");
    }
    else if (starts("notation:", name))
    {
        if (d)
            d->notationDecl(name, nullptr, nullptr);
    }
    else if (starts("entity:", name))
    {
        if (d)
            d->unparsedEntityDecl(name, nullptr, "e.bin", "n");
    }
    else if (token.empty())
        throw SAXException("empty script token");
    else if (std::strchr("<\'~&?^/", token[0]) && c)
    {
        int length = static_cast<int>(rest.size());
        switch (token[0])
        {
        case '<':
            // The token's name serves as both local and qualified name; only the namespace URI is
            // empty.
            c->startElement("", rest, rest, noAttributes);
            break;
        case '/':
            c->endElement("", rest, rest);
            break;
        case '\'':
            c->characters(rest.data(), 0, length);
            break;
        case '~':
            c->ignorableWhitespace(rest.data(), 0, length);
            break;
        case '&':
            c->skippedEntity(rest);
            break;
        case '?':
            between(' ', name, value);
            c->processingInstruction(name, value);
            break;
        // Only '^' gets here. No token ends a prefix mapping.
        default:
            between('=', name, value);
            c->startPrefixMapping(name, value);
            break;
        }
    }
    else if (std::strchr("!+-", token[0]) && l)
    {
        if (token[0] == '!')
            l->comment(rest.data(), 0, static_cast<int>(rest.size()));
        else if (token[0] == '+')
            l->startEntity(rest);
        else
            l->endEntity(rest);
    }
    else if (!std::strchr("<\'~&?^/!+-", token[0]))
        throw SAXException("unknown script token", token);
}

void EventLog::startElement(const XMLString&, const XMLString& localName, const XMLString& qname,
                            const Attributes& attributes)
{
    // With attributes x and y the event reads "<a x=1,y=2"; values are recorded without escaping.
    std::string event = "<" + (qname.empty() ? localName : qname);
    for (int i = 0; i < attributes.getLength(); ++i)
        event += (i ? "," : " ") + attributes.getQName(i) + "=" + attributes.getValue(i);
    events.push_back(event);
}

void ScriptedReader::setFeature(const XMLString& featureId, bool state)
{
    _features[featureId] = state;
}

bool ScriptedReader::getFeature(const XMLString& featureId) const
{
    // Looks up without inserting, so a feature that was never set stays unknown; the constructor's
    // two are known from the start.
    auto it = _features.find(featureId);
    if (it == _features.end())
        throw SAXNotRecognizedException(featureId);
    return it->second;
}

void ScriptedReader::setProperty(const XMLString& propertyId, void* value)
{
    if (propertyId != PROPERTY_LEXICAL_HANDLER)
        throw SAXNotRecognizedException(propertyId);
    // The caller must have converted to LexicalHandler* before passing the pointer, as a cast from
    // void* cannot adjust the address.
    _pLexicalHandler = static_cast<LexicalHandler*>(value);
}

void ScriptedReader::setProperty(const XMLString& propertyId, const XMLString&)
{
    throw SAXNotSupportedException(propertyId);
}

void* ScriptedReader::getProperty(const XMLString& propertyId) const
{
    if (propertyId != PROPERTY_LEXICAL_HANDLER)
        throw SAXNotRecognizedException(propertyId);
    return _pLexicalHandler;
}

void ScriptedReader::parse(const XMLString& systemId)
{
    _lastParse = "uri:" + systemId;
    if (_script)
        _script(*this);
}

void ScriptedReader::parse(InputSource*)
{
    // The source is not read, so a null pointer will do.
    _lastParse = "source";
    if (_script)
        _script(*this);
}

void ScriptedReader::parseMemoryNP(const char* xml, std::size_t size)
{
    _lastParse = "memory:" + std::string(xml, size);
    if (_script)
        _script(*this);
}

} // namespace Testing
} // namespace XML
} // namespace Kivo
