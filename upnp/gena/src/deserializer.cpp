/*
 * Turns an event notification body into (variable, value) pairs and hands them out one at a time.
 * setupImpl parses the whole XML body at once, through a size-limited stream, into _properties;
 * the message and value methods then look at the last pair without removing it. Only popProperty
 * moves on to the next pair, so the pairs come out in reverse document order, and it has to follow
 * the message end, which checks the same pair again. Text is converted when a deserialize overload
 * reads it, so a malformed value shows up there and not during setup.
 */
#include "kivo/upnp/gena/deserializer.h"

#include "kivo/base64decoder.h"
#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/textvalueparser.h"
#include "kivo/numberparser.h"
#include "kivo/upnp/gena/serializer.h"
#include "kivo/xml/defaulthandler.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/saxparser.h"

#include <sstream>
#include <streambuf>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

namespace
{

using Properties = std::vector<std::pair<std::string, std::string>>;

// Collects the (variable, value) pairs of a property set. Only local names
// are compared, so any prefix or namespace is accepted.
class XMLPropertiesHandler : public Kivo::XML::DefaultHandler
{
public:
    explicit XMLPropertiesHandler(Properties& properties) : _properties(properties), _state(0) {}

    // Leaves state 0, in which startElement matches nothing; without this step no property would
    // be collected.
    void startDocument() override { _state = 1; }

    void startElement(const Kivo::XML::XMLString&, const Kivo::XML::XMLString& localName,
                      const Kivo::XML::XMLString&, const Kivo::XML::Attributes&) override
    {
        // The deepest state is tested first, and the else chain lets one start tag move at most
        // one level. Under a property the element's own name is the variable name, so it is taken
        // without comparison.
        if (_state == 3)
        {
            _name = localName;
            _value.clear();
            _state = 4;
        }
        else if (_state == 2 && localName == Serializer::UPNP_PROPERTY)
            _state = 3;
        else if (_state == 1 && localName == Serializer::UPNP_PROPERTYSET)
            _state = 2;
    }

    void endElement(const Kivo::XML::XMLString&, const Kivo::XML::XMLString&,
                    const Kivo::XML::XMLString&) override
    {
        // Closing the variable element stores the pair, with an empty value if it held no text,
        // and returns to state 3, so a further variable in the same property is collected too. The
        // other end tags step back one level, but not below 1.
        if (_state == 4)
        {
            _properties.emplace_back(_name, _value);
            _state = 3;
        }
        else if (_state > 1)
            --_state;
    }

    // A parser may deliver one text in several pieces, so they are appended. Text outside a
    // variable element, such as indentation, is dropped.
    void characters(const Kivo::XML::XMLChar ch[], int start, int length) override
    {
        if (_state == 4)
            _value.append(ch + start, static_cast<std::size_t>(length));
    }

private:
    Properties& _properties;
    std::string _name;
    std::string _value;
    // Depth reached: 0 before the document, 1 in it, 2 in the property set, 3 in a property, 4 in
    // a variable element. A set with one variable A runs 1, 2, 3, 4 and back 3, 2, 1.
    int _state;
};

// Passes at most a given number of bytes through from another stream and
// fails the read beyond them, so a peer cannot make the parser buffer an
// endless body.
class BoundedStreamBuf : public std::streambuf
{
public:
    BoundedStreamBuf(std::istream& in, std::size_t limit) : _in(in), _remaining(limit) {}

protected:
    // Refills the buffer with up to 4096 bytes. With a limit of 5000, a body of 5000 bytes arrives
    // as 4096 and 904 and then ends normally; with 5001 the second read brings 905 against 904
    // remaining and throws.
    int_type underflow() override
    {
        _in.read(_buffer, sizeof(_buffer));
        // A short last read sets the stream's fail state although bytes arrived, so the count
        // decides, not the stream state.
        const std::streamsize n = _in.gcount();
        if (n <= 0)
            return traits_type::eof();
        if (static_cast<std::size_t>(n) > _remaining)
            throw Kivo::Drovik::DeserializerException("event property set too large");
        _remaining -= static_cast<std::size_t>(n);
        setg(_buffer, _buffer, _buffer + n);
        // to_int_type keeps a byte of value 0xFF distinct from eof.
        return traits_type::to_int_type(_buffer[0]);
    }

private:
    std::istream& _in;
    std::size_t _remaining;
    char _buffer[4096];
};

} // namespace

Deserializer::Deserializer() : _pParsedStream(nullptr) {}

Deserializer::~Deserializer() = default;

void Deserializer::setupImpl(std::istream& in)
{
    // A repeated setup on the same stream keeps the pairs not yet popped; parsing again would find
    // the stream already consumed.
    if (&in == _pParsedStream)
        return;
    _pParsedStream = &in;
    _properties.clear();
    XMLPropertiesHandler handler(_properties);
    Kivo::XML::SAXParser parser;
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_NAMESPACES, true);
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, false);
    // The body comes from a peer: never let it pull in outside documents.
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
    parser.setContentHandler(&handler);
    BoundedStreamBuf bounded(in, MAX_BODY_SIZE);
    std::istream boundedIn(&bounded);
    // Rethrow the size error itself rather than a parse error at a cut-off body.
    boundedIn.exceptions(std::ios::badbit);
    Kivo::XML::InputSource source(boundedIn);
    parser.parse(&source);
}

// Forgetting the stream's address matters as much as clearing the pairs: a later stream may lie at
// the same address and would otherwise be skipped by setupImpl.
void Deserializer::resetImpl()
{
    _pParsedStream = nullptr;
    _properties.clear();
}

// Common access to the current pair, throwing with the caller's message when none is left. The
// reference points into _properties and holds only until the pair is popped or the list is
// cleared.
const std::pair<std::string, std::string>& Deserializer::lastProperty(const char* message) const
{
    if (_properties.empty())
        throw Kivo::Drovik::DeserializerException(message);
    return _properties.back();
}

// Names the message after the current variable without consuming it. For a body with A and then B
// this gives B first, and A after popProperty.
Kivo::Drovik::SerializerBase::MessageType Deserializer::findMessage(std::string& name)
{
    name = lastProperty("no more event properties available").first;
    return MESSAGE_EVENT;
}

void Deserializer::deserializeMessageBegin(const std::string& name, MessageType type)
{
    if (type != MESSAGE_EVENT)
        KIVO_BUGCHECK();
    const std::string& found = lastProperty("no more event properties available").first;
    if (name != found)
        throw Kivo::Drovik::DeserializerException("event name mismatch - expected: " + name +
                                                  "found: " + found);
}

// Repeats the begin check, so the pair must still be in place here.
void Deserializer::deserializeMessageEnd(const std::string& name, MessageType type)
{
    deserializeMessageBegin(name, type);
}

// Property sets are flat, so structure, sequence and nullable markers have nothing to read: the
// begin methods return false, leave their output arguments untouched and consume no pair.
bool Deserializer::deserializeStructBegin(const std::string&, bool)
{
    return false;
}

void Deserializer::deserializeStructEnd(const std::string&) {}

bool Deserializer::deserializeSequenceBegin(const std::string&, bool, Kivo::UInt32&)
{
    return false;
}

void Deserializer::deserializeSequenceEnd(const std::string&) {}

bool Deserializer::deserializeNullableBegin(const std::string&, bool, bool&)
{
    return false;
}

void Deserializer::deserializeNullableEnd(const std::string&) {}

// The value is found by position, not by the parameter name, which the overloads ignore. Reading
// twice gives the same text.
const std::string& Deserializer::deserializeOne()
{
    return lastProperty("No more properties available").second;
}

bool Deserializer::hasMoreProperties() const
{
    return !_properties.empty();
}

void Deserializer::popProperty()
{
    if (!_properties.empty())
        _properties.pop_back();
}

bool Deserializer::deserialize(const std::string&, bool, std::vector<char>& value)
{
    std::istringstream text(deserializeOne());
    Kivo::Base64Decoder decoder(text);
    // Let the decoder's DataFormatException through instead of ending early.
    decoder.exceptions(std::ios::badbit);
    value.clear();
    char buffer[1024];
    // The last block is usually short, which fails the read but still leaves bytes to append. For
    // 1500 decoded bytes the counts are 1024, 476 and then 0, which ends the loop.
    while (decoder.read(buffer, sizeof(buffer)) || decoder.gcount() > 0)
        value.insert(value.end(), buffer, buffer + decoder.gcount());
    return true;
}

bool Deserializer::deserialize(const std::string&, bool, std::string& value)
{
    value = deserializeOne();
    return true;
}

bool Deserializer::deserialize(const std::string&, bool, char& value)
{
    const std::string& text = deserializeOne();
    // The size is in bytes, so a character encoded in several bytes is refused, as is empty text.
    if (text.size() != 1)
        throw Kivo::Drovik::DeserializerException("Illegal char value " + text);
    value = text[0];
    return true;
}

bool Deserializer::deserialize(const std::string&, bool, bool& value)
{
    const std::string& text = deserializeOne();
    if (!Kivo::Drovik::TextValueParser::tryParseUPnPBoolean(text, value))
        throw Kivo::Drovik::DeserializerException("Illegal bool value ", text);
    return true;
}

bool Deserializer::deserialize(const std::string&, bool, double& value)
{
    value = Kivo::NumberParser::parseFloat(deserializeOne());
    return true;
}

bool Deserializer::deserialize(const std::string&, bool, float& value)
{
    value = static_cast<float>(Kivo::NumberParser::parseFloat(deserializeOne()));
    return true;
}

// The integer overloads parse straight into their target type, so no wider result is narrowed
// here.
bool Deserializer::deserialize(const std::string&, bool, Kivo::UInt64& value)
{
    value = Kivo::Drovik::TextValueParser::parseInteger<Kivo::UInt64>(deserializeOne());
    return true;
}

bool Deserializer::deserialize(const std::string&, bool, Kivo::Int64& value)
{
    value = Kivo::Drovik::TextValueParser::parseInteger<Kivo::Int64>(deserializeOne());
    return true;
}

bool Deserializer::deserialize(const std::string&, bool, unsigned long& value)
{
    value = Kivo::Drovik::TextValueParser::parseInteger<unsigned long>(deserializeOne());
    return true;
}

bool Deserializer::deserialize(const std::string&, bool, long& value)
{
    value = Kivo::Drovik::TextValueParser::parseInteger<long>(deserializeOne());
    return true;
}

bool Deserializer::deserialize(const std::string&, bool, Kivo::UInt32& value)
{
    value = Kivo::Drovik::TextValueParser::parseInteger<Kivo::UInt32>(deserializeOne());
    return true;
}

bool Deserializer::deserialize(const std::string&, bool, Kivo::Int32& value)
{
    value = Kivo::Drovik::TextValueParser::parseInteger<Kivo::Int32>(deserializeOne());
    return true;
}

bool Deserializer::deserialize(const std::string&, bool, Kivo::UInt16& value)
{
    value = Kivo::Drovik::TextValueParser::parseInteger<Kivo::UInt16>(deserializeOne());
    return true;
}

bool Deserializer::deserialize(const std::string&, bool, Kivo::Int16& value)
{
    value = Kivo::Drovik::TextValueParser::parseInteger<Kivo::Int16>(deserializeOne());
    return true;
}

// The 8-bit overloads read a number, unlike the char overload: the text "7" gives 7 here, but the
// character '7' there.
bool Deserializer::deserialize(const std::string&, bool, Kivo::UInt8& value)
{
    value = Kivo::Drovik::TextValueParser::parseInteger<Kivo::UInt8>(deserializeOne());
    return true;
}

bool Deserializer::deserialize(const std::string&, bool, Kivo::Int8& value)
{
    value = Kivo::Drovik::TextValueParser::parseInteger<Kivo::Int8>(deserializeOne());
    return true;
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
