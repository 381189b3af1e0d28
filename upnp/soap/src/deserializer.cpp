/*
 * Reads a UPnP control envelope into an XML tree and hands out its message, arguments and faults
 * as typed values. setupImpl bounds the size, scans the prolog and builds the tree;
 * deserializeMessageBegin then finds the message element in the Body. Three fields carry the
 * reading position: _pCurrent is the element whose children are being read, _pCursor the child
 * expected next, _lastName the name last sought or read. The typed overloads take their text
 * through deserializeElement, which moves the cursor, and then parse it. Calls have to follow the
 * envelope's nesting, with an end for each struct entered.
 */
#include "kivo/upnp/soap/deserializer.h"

#include "kivo/base64decoder.h"
#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/schematext.h"
#include "kivo/drovik/textvalueparser.h"
#include "kivo/numberparser.h"
#include "kivo/upnp/soap/serializer.h"
#include "kivo/upnp/upnpexception.h"
#include "kivo/xml/document.h"
#include "kivo/xml/dombuilder.h"
#include "kivo/xml/element.h"
#include "kivo/xml/saxparser.h"
#include "kivo/xml/whitespacefilter.h"
#include "kivo/xml/xmlfilterimpl.h"
#include "kivo/xml/xmlreader.h"

#include <cmath>
#include <sstream>
#include <type_traits>

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

const std::string Deserializer::RESPONSE = "Response";
// The limit counts raw bytes before parsing: 1048576 bytes pass, one more is refused.
const std::size_t Deserializer::DEFAULT_MAX_ENVELOPE_SIZE = 1024 * 1024;

namespace
{

// An argument whose text is outside its data type is a control point's
// invalid argument (UPnP error 402): never a guess at what it meant.
[[noreturn]] void invalidArgument(const char* type, const std::string& name, const std::string& text)
{
    throw UPnPException(std::string("Illegal ") + type + " value in " + name, text, 402);
}

// An integer argument outside its type's range is invalid too, never a
// number cut to the type's width.
template <class T> auto integerArgument(const std::string& name)
{
    // The lambda holds name by reference, so it has to be used within the deserialize call that
    // made it, as deserializeValue does.
    return [&name](const std::string& text)
    {
        T number = 0;
        // parseInteger fails both for text that is no integer and for an integer that does not fit
        // T; isInteger tells the two apart. For a UInt8, "300" is out of range and "3x" is an
        // illegal integer, both with error 402.
        if (!Kivo::Drovik::SchemaText::parseInteger(text, number))
        {
            if (Kivo::Drovik::SchemaText::isInteger(text))
                throw UPnPException("argument value out of range", name, 402);
            invalidArgument("integer", name, text);
        }
        return number;
    };
}

// The UPnP floating types are decimal numbers with an optional exponent;
// they have no infinities and no NaN.
template <class T> auto floatArgument(const std::string& name)
{
    return [&name](const std::string& text)
    {
        // The number has to be finite as a double and again as T. For a float, "1e39" is a finite
        // double but becomes infinite in the cast, so it is refused; for a double the second test
        // adds nothing.
        double number = 0;
        if (!Kivo::Drovik::SchemaText::parseDouble(text, number) || !std::isfinite(number) ||
            !std::isfinite(static_cast<T>(number)))
            invalidArgument("number", name, text);
        T result = 0;
        // A float is parsed from the text again instead of being narrowed from the double, so it
        // is rounded once, not twice.
        if constexpr (std::is_same_v<T, float>)
            Kivo::Drovik::SchemaText::parseFloat(text, result);
        else
            result = number;
        return result;
    };
}

// Reads at most limit bytes; false when the stream holds more.
bool readBounded(std::istream& in, std::string& text, std::size_t limit)
{
    char buffer[8192];
    while (in)
    {
        in.read(buffer, sizeof(buffer));
        std::size_t n = static_cast<std::size_t>(in.gcount());
        // Tested before the append, so text does not grow past limit. A short last read ends the
        // loop, but gcount() still gives its bytes: with a limit of 10000, reads of 8192 and 1808
        // bytes pass, while 8192 and 1809 do not.
        if (text.size() + n > limit)
            return false;
        text.append(buffer, n);
    }
    return true;
}

// Control envelopes carry no document type declaration (SOAP forbids one),
// and a peer's declaration could make the parser expand entities without
// end, so one is refused before parsing. It can only stand in the prolog,
// among white space, processing instructions and comments. A NUL byte
// means an encoding other than UTF-8, where this scan would see nothing.
bool isAcceptableProlog(const std::string& text)
{
    if (text.find('\0') != std::string::npos)
        return false;
    // A UTF-8 byte order mark takes three bytes and is not among the white space skipped below, so
    // the scan starts behind it.
    std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (;;)
    {
        pos = text.find_first_not_of(" \t\r\n", pos);
        if (pos == std::string::npos)
            return true;
        std::string terminator;
        // For <?xml version="1.0"?><s:Envelope> the first round moves behind "?>"; the second
        // finds "<s", which opens neither an instruction nor a comment, and accepts, since the
        // prolog ends at the root element. "<!DOCTYPE" starts with "<!" but not with "<!--", so it
        // is refused.
        if (text.compare(pos, 2, "<?") == 0)
            terminator = "?>";
        else if (text.compare(pos, 4, "<!--") == 0)
            terminator = "-->";
        else
            return text.compare(pos, 2, "<!") != 0;
        const std::size_t end = text.find(terminator, pos + 2);
        if (end == std::string::npos)
            return true; // unterminated: the parser refuses it
        pos = end + terminator.size();
    }
}

// Hands SAX events on and refuses elements nested deeper than a limit, so
// a peer's envelope cannot make the tree as deep as its size allows.
class NestingLimit : public Kivo::XML::XMLFilterImpl
{
public:
    NestingLimit(Kivo::XML::XMLReader* pParent, int maxDepth) : XMLFilterImpl(pParent), _maxDepth(maxDepth) {}

    void startElement(const Kivo::XML::XMLString& uri, const Kivo::XML::XMLString& localName,
                      const Kivo::XML::XMLString& qname, const Kivo::XML::Attributes& attributes) override
    {
        // The root element is depth 1. With a limit of 3, an element on the fourth level throws
        // before it is handed on, so it does not become a node. endElement has to lower the count
        // again, or siblings would add up as if they were nested.
        if (++_depth > _maxDepth)
            throw Kivo::Drovik::DeserializerException("Envelope nested too deeply");
        XMLFilterImpl::startElement(uri, localName, qname, attributes);
    }

    void endElement(const Kivo::XML::XMLString& uri, const Kivo::XML::XMLString& localName,
                    const Kivo::XML::XMLString& qname) override
    {
        --_depth;
        XMLFilterImpl::endElement(uri, localName, qname);
    }

private:
    const int _maxDepth;
    int _depth = 0;
};

} // namespace

Deserializer::Deserializer()
    : _pCurrent(nullptr), _pCursor(nullptr), _maxEnvelopeSize(DEFAULT_MAX_ENVELOPE_SIZE)
{
}

Deserializer::~Deserializer() = default;

void Deserializer::setupImpl(std::istream& in)
{
    std::string text;
    if (!readBounded(in, text, _maxEnvelopeSize))
        throw Kivo::Drovik::MessageTooLargeException("Envelope too large");
    if (!isAcceptableProlog(text))
        throw Kivo::Drovik::DeserializerException("Document type declaration or encoding not accepted");
    Kivo::XML::SAXParser parser;
    // Elements are matched by localName(), which needs namespace processing; the prefix a sender
    // picks then plays no part.
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_NAMESPACES, true);
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    // Never load anything a peer names, should a declaration get through.
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
    // Events run from the parser through the white space filter and the nesting limit to the
    // builder. The limit has to stand before the builder to stop a deep tree from being built.
    Kivo::XML::WhitespaceFilter whitespace(&parser);
    NestingLimit nesting(&whitespace, MAX_NESTING);
    Kivo::XML::DOMBuilder builder(nesting);
    // _pCurrent and _pCursor point into the old tree, so they are cleared with it before parsing.
    // If the parser throws, the reader is left without a document, and findBody then reports a
    // missing Envelope.
    _pDocument = nullptr;
    _pCurrent = nullptr;
    _pCursor = nullptr;
    _pDocument = builder.parseMemoryNP(text.data(), text.size());
    _pCurrent = _pDocument->documentElement();
    _pCursor = _pCurrent;
    _lastName.clear();
}

void Deserializer::resetImpl()
{
    _pCurrent = nullptr;
    _pCursor = nullptr;
    _lastName.clear();
    _pDocument = nullptr;
}

bool Deserializer::isElement(Kivo::XML::Node* node, const std::string& name) const
{
    // A null node or a text node gives false, so the search loops can pass whatever sibling comes.
    // An empty name matches any element, which is how callers ask for the first or next element
    // whatever it is called.
    return node && node->nodeType() == Kivo::XML::Node::ELEMENT_NODE &&
           (name.empty() || node->localName() == name);
}

Kivo::XML::Element* Deserializer::findElement(Kivo::XML::Element* parent, const std::string& name) const
{
    if (!parent)
        return nullptr;
    for (Kivo::XML::Node* node = parent->firstChild(); node; node = node->nextSibling())
    {
        if (isElement(node, name))
            return static_cast<Kivo::XML::Element*>(node);
    }
    return nullptr;
}

Kivo::XML::Element* Deserializer::findNextElement(Kivo::XML::Element* element, const std::string& name) const
{
    if (!element)
        return nullptr;
    for (Kivo::XML::Node* node = element->nextSibling(); node; node = node->nextSibling())
    {
        if (isElement(node, name))
            return static_cast<Kivo::XML::Element*>(node);
    }
    return nullptr;
}

Kivo::XML::Element* Deserializer::findBody() const
{
    // Starts at the document root, not at _pCurrent, so the message can be looked up without
    // moving the reading position. A Header standing before the Body is passed over by name.
    Kivo::XML::Element* pRoot = _pDocument ? _pDocument->documentElement() : nullptr;
    if (!pRoot || pRoot->localName() != Serializer::SOAP_ENVELOPE)
        throw Kivo::Drovik::DeserializerException("No SOAP Envelope element found");
    Kivo::XML::Element* pBody = findElement(pRoot, Serializer::SOAP_BODY);
    if (!pBody)
        throw Kivo::Drovik::DeserializerException("No SOAP Body element found");
    return pBody;
}

Kivo::XML::Element* Deserializer::findMessage() const
{
    Kivo::XML::Element* pMessage = findElement(findBody(), Serializer::EMPTY_STRING);
    if (!pMessage)
        throw Kivo::Drovik::DeserializerException("No SOAP body content found");
    return pMessage;
}

Kivo::Drovik::SerializerBase::MessageType Deserializer::findMessage(std::string& name)
{
    name = findMessage()->localName();
    if (name == Serializer::SOAP_FAULT)
        return MESSAGE_FAULT;
    // The name has to be longer than the suffix: "PlayResponse" is a reply, while "Response" alone
    // counts as a request.
    if (name.size() > RESPONSE.size() &&
        name.compare(name.size() - RESPONSE.size(), RESPONSE.size(), RESPONSE) == 0)
        return MESSAGE_REPLY;
    return MESSAGE_REQUEST;
}

void Deserializer::deserializeMessageBegin(const std::string& name, MessageType type)
{
    switch (type)
    {
    case MESSAGE_REQUEST:
        _pCurrent = findMessage();
        break;
    case MESSAGE_REPLY:
    case MESSAGE_FAULT:
        _pCurrent = findMessage();
        // A fault can arrive where a reply was expected, so both types look for one.
        // deserializeFault always throws, so in this branch only an element other than a Fault
        // gets as far as the name check.
        if (_pCurrent->localName() == Serializer::SOAP_FAULT)
            deserializeFault();
        break;
    default:
        KIVO_BUGCHECK();
    }
    if (_pCurrent->localName() != name)
        throw Kivo::Drovik::DeserializerException("method name mismatch - expected: " + name +
                                                  "found: " + _pCurrent->localName());
    // Reading starts at the first argument; the cursor is null when the message has none. Clearing
    // _lastName lets the first read search for its name, even if the same name was used before.
    _pCursor = findElement(_pCurrent, Serializer::EMPTY_STRING);
    _lastName.clear();
}

void Deserializer::deserializeMessageEnd(const std::string&, MessageType type)
{
    if (type == MESSAGE_EVENT || type == MESSAGE_EVENT_REPLY)
        KIVO_BUGCHECK();
    // Reading an argument moves the cursor to the next sibling element, so it is null once the
    // last one in the message has been taken. An element still under the cursor is refused.
    if (_pCursor)
        throw UPnPException("too many arguments", 402);
}

// Needs _pCurrent on the Fault element and does not return. A client fault with a UPnP error
// detail becomes a UPnPException carrying the numeric code, so "402" arrives as error 402; if the
// code is no number, a RemoteException carries the description. Any other fault becomes a
// RemoteException made from its code and string, where a missing element counts as empty text.
void Deserializer::deserializeFault()
{
    Kivo::XML::Element* pFault = _pCurrent;
    Kivo::XML::Element* pCode = findElement(pFault, Serializer::SOAP_FAULTCODE);
    Kivo::XML::Element* pString = findElement(pFault, Serializer::SOAP_FAULTSTRING);
    const std::string faultCode = pCode ? pCode->collectText() : std::string();
    const std::string faultString = pString ? pString->collectText() : std::string();
    if (faultCode == Serializer::SOAP_FAULTCODE_CLIENT && faultString == Serializer::UPNP_ERROR)
    {
        // findElement accepts a null parent, so a fault without a detail element gives a null
        // pError and falls through to the general exception.
        Kivo::XML::Element* pError =
            findElement(findElement(pFault, Serializer::SOAP_FAULTDETAIL), Serializer::UPNP_ERROR);
        if (pError)
        {
            Kivo::XML::Element* pErrorCode = findElement(pError, Serializer::UPNP_ERROR_CODE);
            Kivo::XML::Element* pDescription = findElement(pError, Serializer::UPNP_ERROR_DESCRIPTION);
            const std::string codeText = pErrorCode ? pErrorCode->collectText() : std::string();
            const std::string description = pDescription ? pDescription->collectText() : std::string();
            int code = 0;
            if (Kivo::NumberParser::tryParse(codeText, code))
                throw UPnPException(description, code);
            throw Kivo::Drovik::RemoteException(description, 0);
        }
    }
    throw Kivo::Drovik::RemoteException(faultCode, faultString, 0);
}

void Deserializer::handleConditionalError(const std::string& name, bool isMandatory)
{
    if (isMandatory)
        throw UPnPException("missing argument", name, 402);
}

// Takes the element under the cursor if the name fits, else searches all children of _pCurrent,
// but only when the name differs from the last one. That is what ends a repetition: with children
// Item, Item, Other, the third read of Item finds the cursor on Other, does not search, and
// reports nothing found instead of returning the first Item again. After a failed search the
// cursor is null, and a read under another name searches from the first child.
std::string Deserializer::deserializeElement(const std::string& name, bool isMandatory, bool& found)
{
    if (_pCurrent && !isElement(_pCursor, name) && _lastName != name)
    {
        _lastName = name;
        _pCursor = findElement(_pCurrent, name);
    }
    if (_pCurrent && isElement(_pCursor, name))
    {
        _lastName = name;
        found = true;
        std::string text = _pCursor->collectText();
        _pCursor = findNextElement(_pCursor, Serializer::EMPTY_STRING);
        return text;
    }
    found = false;
    handleConditionalError(name, isMandatory);
    return std::string();
}

// Finds the element of a struct, sequence or nullable without moving the cursor. With searchAgain
// false, a name equal to _lastName is accepted only under the cursor, so a struct already read is
// not entered a second time. Sequences and nullables pass true and may search all children again.
Kivo::XML::Element* Deserializer::findBlock(const std::string& name, bool searchAgain)
{
    if (!_pCurrent || !_pCursor)
        return nullptr;
    if (_pCursor->localName() == name)
        return _pCursor;
    if (searchAgain || _lastName != name)
        return findElement(_pCurrent, name);
    return nullptr;
}

// Goes down one level: the struct becomes _pCurrent and its first child element the cursor. The
// outer position is not saved, because deserializeStructEnd climbs back through the parent node.
// After a false return nothing was entered, so an end call would leave the enclosing element
// instead.
bool Deserializer::deserializeStructBegin(const std::string& name, bool isMandatory)
{
    Kivo::XML::Element* pStruct = findBlock(name, false);
    if (pStruct)
    {
        _pCurrent = pStruct;
        _pCursor = findElement(pStruct, Serializer::EMPTY_STRING);
        _lastName.clear();
        return true;
    }
    handleConditionalError(name, isMandatory);
    return false;
}

void Deserializer::deserializeStructEnd(const std::string&)
{
    if (!_pCurrent)
        return;
    // Name and next sibling are taken while _pCurrent is still the struct; only then does it
    // change to the parent. Members left unread are skipped. Remembering the struct's name keeps
    // findBlock from going back to the first struct of that name once the cursor has passed the
    // last.
    _lastName = _pCurrent->localName();
    _pCursor = findNextElement(_pCurrent, Serializer::EMPTY_STRING);
    Kivo::XML::Node* pParent = _pCurrent->parentNode();
    _pCurrent =
        isElement(pParent, Serializer::EMPTY_STRING) ? static_cast<Kivo::XML::Element*>(pParent) : nullptr;
}

// Counts the elements ahead but leaves the cursor on the first, so the reads that follow take them
// one by one: Item, Item, Item gives length 3. An absent sequence is reported as length 0 and
// false, not as a missing argument.
bool Deserializer::deserializeSequenceBegin(const std::string& name, bool, Kivo::UInt32& length)
{
    Kivo::XML::Element* pFirst = findBlock(name, true);
    if (pFirst)
    {
        _pCursor = pFirst;
        _lastName = name;
        length = 1;
        for (Kivo::XML::Element* p = findNextElement(pFirst, name); p; p = findNextElement(p, name))
            ++length;
        return true;
    }
    length = 0;
    return false;
}

void Deserializer::deserializeSequenceEnd(const std::string&) {}

// An absent element means null and raises no error. A present one is only placed under the cursor;
// the value itself is taken by the next read of the same name.
bool Deserializer::deserializeNullableBegin(const std::string& name, bool, bool& isNull)
{
    Kivo::XML::Element* pElement = findBlock(name, true);
    if (pElement)
    {
        _pCursor = pElement;
        _lastName = name;
        isNull = false;
        return true;
    }
    isNull = true;
    return false;
}

void Deserializer::deserializeNullableEnd(const std::string&) {}

// Shared path of the typed overloads. The value is assigned only after the text was found and
// parsed, so an absent optional argument, or a parse that throws, leaves the caller's value as it
// was.
template <class T, class Parse>
bool Deserializer::deserializeValue(const std::string& name, bool isMandatory, T& value, Parse parse)
{
    bool found = false;
    std::string text = deserializeElement(name, isMandatory, found);
    if (found)
        value = static_cast<T>(parse(text));
    return found;
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, std::vector<char>& value)
{
    return deserializeValue(name, isMandatory, value,
                            [](const std::string& text)
                            {
                                std::istringstream in(text);
                                Kivo::Base64Decoder decoder(in);
                                std::vector<char> bytes;
                                char buffer[1024];
                                // The last read usually fills only part of the buffer and ends the
                                // loop, so gcount() decides how much is kept: 2500 decoded bytes
                                // arrive as 1024, 1024 and 452.
                                while (decoder)
                                {
                                    decoder.read(buffer, sizeof(buffer));
                                    bytes.insert(bytes.end(), buffer, buffer + decoder.gcount());
                                }
                                return bytes;
                            });
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, std::string& value)
{
    return deserializeValue(name, isMandatory, value, [](const std::string& text) { return text; });
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, char& value)
{
    return deserializeValue(name, isMandatory, value,
                            [this, &name](const std::string& text)
                            {
                                // Exactly one byte is accepted, so empty text is refused, and so
                                // is a character that takes several bytes in UTF-8. The text is a
                                // copy made by deserializeElement, so it can still be used for the
                                // exception after reset().
                                if (text.size() != 1)
                                {
                                    reset();
                                    invalidArgument("char", name, text);
                                }
                                return text[0];
                            });
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, bool& value)
{
    return deserializeValue(name, isMandatory, value,
                            [this, &name](const std::string& text)
                            {
                                bool result = false;
                                if (!Kivo::Drovik::TextValueParser::tryParseUPnPBoolean(text, result))
                                {
                                    reset();
                                    invalidArgument("boolean", name, text);
                                }
                                return result;
                            });
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, double& value)
{
    return deserializeValue(name, isMandatory, value, floatArgument<double>(name));
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, float& value)
{
    return deserializeValue(name, isMandatory, value, floatArgument<float>(name));
}

// In this and the following integer overloads the template argument sets the range that is
// checked, so it has to match the type of value; a wider one would let the cast in
// deserializeValue cut the number.
bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::UInt64& value)
{
    return deserializeValue(name, isMandatory, value, integerArgument<Kivo::UInt64>(name));
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::Int64& value)
{
    return deserializeValue(name, isMandatory, value, integerArgument<Kivo::Int64>(name));
}

// The range follows the platform's unsigned long: 4294967296 fits on 64-bit Linux, where the type
// has 64 bits, but is out of range on Windows, where it has 32.
bool Deserializer::deserialize(const std::string& name, bool isMandatory, unsigned long& value)
{
    return deserializeValue(name, isMandatory, value, integerArgument<unsigned long>(name));
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, long& value)
{
    return deserializeValue(name, isMandatory, value, integerArgument<long>(name));
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::UInt32& value)
{
    return deserializeValue(name, isMandatory, value, integerArgument<Kivo::UInt32>(name));
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::Int32& value)
{
    return deserializeValue(name, isMandatory, value, integerArgument<Kivo::Int32>(name));
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::UInt16& value)
{
    return deserializeValue(name, isMandatory, value, integerArgument<Kivo::UInt16>(name));
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::Int16& value)
{
    return deserializeValue(name, isMandatory, value, integerArgument<Kivo::Int16>(name));
}

// Read as a number, unlike the char overload: the text "5" gives 5 here, while a char receives the
// character '5'.
bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::UInt8& value)
{
    return deserializeValue(name, isMandatory, value, integerArgument<Kivo::UInt8>(name));
}

// Accepts -128 to 127; "128" is an integer but does not fit, so it is reported as out of range.
bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::Int8& value)
{
    return deserializeValue(name, isMandatory, value, integerArgument<Kivo::Int8>(name));
}

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo
