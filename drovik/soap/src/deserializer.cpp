/*
 * Parses a SOAP message into a tree and hands out its parameters in document order. setupImpl
 * reads the input through a size limit into the tree of _handler; deserializeMessageBegin then
 * finds the message in the Body or throws the fault it carries. From there _entries holds the path
 * from the document node to the element being read, each entry with the index of its next unread
 * child, and lookups by element name test just that child. Attributes are announced in _attr
 * before they are read. The entries point into the tree, which must outlast the reading.
 */
#include "kivo/drovik/soap/deserializer.h"

#include "boundedinputstream.h"

#include "kivo/base64decoder.h"
#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/orderedcontent.h"
#include "kivo/drovik/schematext.h"
#include "kivo/drovik/soap/faultexception.h"
#include "kivo/net/messageheader.h"
#include "kivo/net/multipartreader.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/namespacesupport.h"
#include "kivo/xml/xmlreader.h"

#include <limits>
#include <sstream>
#include <vector>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

namespace
{

const std::string TOO_LARGE = "SOAP message exceeds the size limit";

// Both spellings of a true boolean count, the word and the digit.
bool isNil(const SOAPContentHandler::Node& node)
{
    const std::string& nil = node._attributes.getValue(Serializer::XSINAMESPACE, Serializer::XSINIL);
    return nil == Serializer::VAL_TRUE || nil == "1";
}

// The children of a fault that carry something: some peers send a nil
// element for every field they leave empty, the SOAP 1.1 fields of a SOAP
// 1.2 fault among them, ahead of the fault's code and reason.
std::vector<const SOAPContentHandler::Node*> faultParts(const SOAPContentHandler::Node& fault)
{
    // The pointers lead into the fault's own children and hold only as long as the tree does. With
    // a nil faultcode ahead of Code and Reason, parts[0] is Code and parts[1] is Reason.
    std::vector<const SOAPContentHandler::Node*> parts;
    for (const auto& child : fault._children)
    {
        if (!isNil(child))
            parts.push_back(&child);
    }
    return parts;
}

} // namespace

Deserializer::Deserializer()
    : _soapVersion(Serializer::SOAP_1_1), _mtomEnabled(false), _pRootNode(nullptr), _filter(&_parser),
      _maxMessageSize(DEFAULT_MAX_MESSAGE_SIZE)
{
    // Envelopes come from peers: nothing outside the message is ever read.
    _parser.setFeature(Kivo::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
    _parser.setFeature(Kivo::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
    _filter.setContentHandler(&_handler);
}

Deserializer::~Deserializer() = default;

// Keeps the boundary and the envelope's content ID for parseMultipart, so it has to run before a
// multipart message is set up.
void Deserializer::parseContentType(const std::string& contentType)
{
    std::string value;
    Kivo::Net::NameValueCollection params;
    Kivo::Net::MessageHeader::splitParameters(contentType, value, params);
    _boundary = params.get("boundary", "");
    const std::string start = params.get("start", "");
    // Without a start parameter the first part is the envelope, also when
    // an earlier message named another.
    _start = start.empty() ? std::string() : unbracketContentID(start);
}

void Deserializer::resetImpl()
{
    // A node of the next tree may lie at the same address; a stale mark would make pendingText
    // take its unread text for read.
    _textRead = Entry(nullptr, 0);
    _pAnyAttributes = nullptr;
    _attr.clear();
    while (!_entries.empty())
        _entries.pop();
}

// Frees the tree and the attachments. Entries still on the stack would dangle, so no message may
// be in the middle of being read.
void Deserializer::releaseMessage()
{
    _handler.clear();
    _pRootNode = nullptr;
    _attachments.clear();
}

void Deserializer::setupImpl(std::istream& in)
{
    // Entries left over would point into the tree that is about to be cleared: the previous
    // message must have been read to its end or reset.
    KIVO_ASSERT(_entries.empty());
    // The tree of the previous message is dropped before anything is read.
    _handler.clear();
    _pRootNode = nullptr;
    _headers.clear();
    if (!_pBounded)
        _pBounded = std::make_unique<BoundedInputStream>(in, _maxMessageSize);
    else
        _pBounded->reset(in, _maxMessageSize);
    BoundedInputStream& bounded = *_pBounded;
    try
    {
        if (_mtomEnabled)
            parseMultipart(bounded);
        else
            parseEnvelope(bounded);
    }
    catch (const DrovikException&)
    {
        // Nothing of a message read in part is left to look at.
        _handler.clear();
        // The limit is tested first because a message cut off by it shows up as a parse error,
        // which would hide the real cause.
        if (bounded.exceeded())
            throw MessageTooLargeException(TOO_LARGE);
        throw;
    }
    catch (const Kivo::Exception& exc)
    {
        _handler.clear();
        // XML that is not well formed and broken MIME packages are the
        // peer's malformed message, reported in the framework's own terms.
        if (bounded.exceeded())
            throw MessageTooLargeException(TOO_LARGE);
        throw DeserializerException("Malformed SOAP message", exc.displayText());
    }
    // The parse can also succeed although the limit was hit, for instance by data behind the
    // envelope.
    if (bounded.exceeded())
        throw MessageTooLargeException(TOO_LARGE);
    _pRootNode = &_handler.content();
    // The document node is the bottom entry; findMessage expects exactly this one.
    _entries.push(Entry(_pRootNode, 0));
    if (_pRootNode->_children.empty())
        throw DeserializerException("No SOAP Envelope found");
    // Any other namespace of the document element counts as SOAP 1.1; the element's name is
    // checked later, in findMessage.
    _soapVersion = _pRootNode->_children.front()._namespace == Serializer::SOAP12NAMESPACE
                       ? Serializer::SOAP_1_2
                       : Serializer::SOAP_1_1;
}

void Deserializer::parseEnvelope(std::istream& in)
{
    Kivo::XML::InputSource source(in);
    _filter.parse(&source);
}

void Deserializer::parseMultipart(std::istream& in)
{
    _attachments.clear();
    Kivo::Net::MultipartReader reader(in, _boundary);
    bool first = true;
    while (reader.hasNextPart())
    {
        Kivo::Net::MessageHeader header;
        reader.nextPart(header);
        const std::string id = unbracketContentID(header.get("Content-ID", ""));
        if (id == _start || (first && id.empty()))
        {
            parseEnvelope(reader.stream());
            // The parser may stop before the part's end; the reader needs it all.
            reader.stream().ignore(std::numeric_limits<std::streamsize>::max());
        }
        else
        {
            // Attachments are kept under their content ID without brackets, the form in which
            // deserialize looks them up. A repeated ID replaces the earlier bytes.
            std::vector<char>& bytes = _attachments[id];
            bytes.clear();
            copyToVector(reader.stream(), bytes);
        }
        first = false;
    }
}

// "<env@x>" becomes "env@x"; an ID that does not start with a bracket is returned as it is.
std::string Deserializer::unbracketContentID(const std::string& id)
{
    if (id.size() > 2 && id[0] == '<')
        return id.substr(1, id.size() - 2);
    return id;
}

void Deserializer::copyToVector(std::istream& in, std::vector<char>& bytes)
{
    char buffer[4096];
    while (in)
    {
        in.read(buffer, sizeof(buffer));
        // The last read usually comes up short and sets the stream's fail state, yet its gcount
        // bytes belong to the data. With 5000 bytes the two rounds add 4096 and 904.
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
}

// Looks at the tree without moving the entries, so deserializeMessageBegin can still walk down
// from the document node.
Deserializer::MessageType Deserializer::findMessage(std::string& name)
{
    KIVO_ASSERT(_entries.size() == 1);
    const Node& envelope = _pRootNode->_children.front();
    if (envelope._name != Serializer::ENVELOPE)
        throw DeserializerException("No SOAP Envelope found");
    if (envelope._children.empty())
        throw DeserializerException("SOAP Envelope is empty");
    // The Body is the last child of the envelope; a Header, if there is one, comes before it.
    const Node& body = envelope._children.back();
    if (body._children.empty())
        throw DeserializerException("SOAP Body is empty");
    const Node& message = body._children.front();
    if (message._name == Serializer::FAULT && message._namespace == Serializer::SOAP11NAMESPACE)
    {
        // The fault's first two parts are checked by position, after nil elements have been left
        // out.
        const auto parts = faultParts(message);
        if (parts.size() < 2)
            throw DeserializerException("SOAP Fault is malformed");
        if (parts[0]->_name != Serializer::FAULTCODE)
            throw DeserializerException("SOAP Fault is missing faultcode");
        if (parts[1]->_name != Serializer::FAULTSTRING)
            throw DeserializerException("SOAP Fault is missing faultstring");
        name = Serializer::FAULT;
        return MESSAGE_FAULT;
    }
    if (message._name == Serializer::FAULT && message._namespace == Serializer::SOAP12NAMESPACE)
    {
        const auto parts = faultParts(message);
        if (parts.size() < 2)
            throw DeserializerException("SOAP Fault is malformed");
        if (parts[0]->_name != Serializer::CODE)
            throw DeserializerException("SOAP Fault is missing Code");
        if (parts[1]->_name != Serializer::REASON)
            throw DeserializerException("SOAP Fault is missing Reason");
        name = Serializer::FAULT;
        return MESSAGE_FAULT;
    }
    name = message._name;
    // A reply comes back as MESSAGE_REQUEST as well: nothing in the envelope tells the two apart,
    // and the caller goes by the name.
    return MESSAGE_REQUEST;
}

void Deserializer::pushLastChild(const Node& node, const char* emptyMessage)
{
    if (node._children.empty())
        throw DeserializerException(emptyMessage);
    _entries.push(Entry(&node._children.back(), 0));
}

// Leaves four entries on the stack: document node, envelope, Body and message element. The header
// checks and deserializeMessageEnd count on that number. For a fault it does not return but throws
// from raiseFault.
void Deserializer::deserializeMessageBegin(const std::string& name, MessageType)
{
    std::string found;
    const MessageType type = findMessage(found);
    const Node& envelope = _pRootNode->_children.front();
    _entries.push(Entry(&envelope, 0));
    // The names of the parameters expected in the SOAP Header arrive as stacked property values.
    // They are moved to _headers before a fault is raised, so that none stays behind for a later
    // message.
    while (hasProperty(PROP_HEADER))
    {
        _headers.insert(getProperty(PROP_HEADER));
        popProperty(PROP_HEADER);
    }
    if (type == MESSAGE_FAULT)
        raiseFault();
    if (found != name)
        throw DeserializerException("Unexpected element in SOAP envelope", found);
    pushLastChild(envelope, "SOAP Envelope is empty");
    const Node& body = *_entries.top().first;
    if (body._children.empty())
        throw DeserializerException("SOAP Body is empty");
    _entries.push(Entry(&body._children.front(), 0));
    // Attributes announced before this call belong to the message element, which is now on top.
    checkAttributes();
}

// Expects the envelope on top of the stack and always ends in an exception: a FaultException with
// the fault's parts, or a DeserializerException if the fault is malformed. The entries pushed here
// stay until a reset.
void Deserializer::raiseFault()
{
    pushLastChild(*_entries.top().first, "SOAP Envelope is empty");
    const Node& body = *_entries.top().first;
    pushLastChild(body, "SOAP Body is empty");
    const Node& fault = *_entries.top().first;
    const auto parts = faultParts(fault);
    if (parts.size() < 2)
        throw DeserializerException("SOAP Fault does not contain code and/or reason");
    const Node& first = *parts[0];
    const Node& second = *parts[1];
    const Node& envelope = _pRootNode->_children.front();
    FaultException::Parts received;
    // Copies the text or the whole node of the first part with the name, so that received does not
    // depend on the tree. A part that is absent leaves its field as it was.
    const auto take = [&](const char* name, std::string* pText, Node* pNode)
    {
        for (const Node* pPart : parts)
        {
            if (pPart->_name == name)
            {
                if (pText)
                    *pText = pPart->_value;
                if (pNode)
                    *pNode = *pPart;
                return;
            }
        }
    };
    if (fault._namespace == Serializer::SOAP12NAMESPACE)
    {
        if (second._name != Serializer::REASON)
            throw DeserializerException("SOAP 1.2 Fault does not contain Reason");
        if (first._name != Serializer::CODE)
            throw DeserializerException("SOAP 1.2 Fault does not contain Code");
        if (second._children.empty())
            throw DeserializerException("SOAP Reason is empty");
        if (second._children.front()._name != Serializer::REASON_TEXT)
            throw DeserializerException("SOAP 1.2 Fault Reason does not contain Text");
        received.string = second._children.front()._value;
        // Value is searched for by name among the children of Code. Without it the code and its
        // resolved name stay empty, and the fault is still raised.
        const Node* pValue = nullptr;
        for (const Node& child : first._children)
        {
            if (child._name == Serializer::CODE_VALUE)
            {
                pValue = &child;
                break;
            }
        }
        if (pValue)
        {
            received.code = pValue->_value;
            // The scope runs from the innermost element outwards, so that a prefix declared again
            // further in hides the outer declaration.
            resolveQName(received.code, {pValue, &first, &fault, &body, &envelope}, received.codeNamespace,
                         received.codeName);
        }
        take("Role", &received.actor, nullptr);
        take("Detail", nullptr, &received.detail);
        throw FaultException(received);
    }
    if (fault._namespace == Serializer::SOAP11NAMESPACE)
    {
        if (second._name != Serializer::FAULTSTRING)
            throw DeserializerException("SOAP 1.1 Fault does not contain faultstring");
        if (first._name != Serializer::FAULTCODE)
            throw DeserializerException("SOAP 1.1 Fault does not contain faultcode");
        received.string = second._value;
        received.code = first._value;
        resolveQName(received.code, {&first, &fault, &body, &envelope}, received.codeNamespace,
                     received.codeName);
        take("faultactor", &received.actor, nullptr);
        take("detail", nullptr, &received.detail);
        throw FaultException(received);
    }
    // Reached only for a fault in neither SOAP namespace, which findMessage does not report as a
    // fault.
    throw DeserializerException("SOAP Fault element has unprocessable content");
}

// With env declared on the envelope, "env:Sender" gives the local name Sender and the URI declared
// for env. Text without a colon has the empty prefix and so takes the default namespace. A prefix
// declared nowhere leaves the URI empty.
void Deserializer::resolveQName(const std::string& text, std::initializer_list<const Node*> scope,
                                std::string& namespaceURI, std::string& localName)
{
    // A QName's white space collapses; its prefix is looked up from the
    // element that holds it outwards, as the XML namespaces in scope there.
    const std::string qname = SchemaText::collapse(text);
    const std::string::size_type colon = qname.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : qname.substr(0, colon);
    localName = colon == std::string::npos ? qname : qname.substr(colon + 1);
    namespaceURI.clear();
    // The prefix xml is bound by the namespaces standard and needs no declaration.
    if (prefix == "xml")
    {
        namespaceURI = Kivo::XML::NamespaceSupport::XML_NAMESPACE;
        return;
    }
    for (const Node* pNode : scope)
    {
        for (const auto& declared : pNode->_prefixes)
        {
            if (declared.first == prefix)
            {
                namespaceURI = declared.second;
                return;
            }
        }
    }
}

void Deserializer::deserializeMessageEnd(const std::string& name, MessageType)
{
    KIVO_ASSERT(_entries.top().first->_name == name);
    // Takes off the message element, the Body, the envelope and the document node, the four
    // entries deserializeMessageBegin left.
    for (int i = 0; i < 4 && !_entries.empty(); ++i)
        _entries.pop();
    KIVO_ASSERT(_entries.empty());
    KIVO_ASSERT(_attr.empty());
}

// Tests just the next unread child and does not step over it; callers that consume it advance the
// index themselves. A child that comes out of order therefore counts as missing. Names are
// compared without their namespace.
const Deserializer::Node* Deserializer::nextChild(const std::string& name) const
{
    KIVO_ASSERT(!_entries.empty());
    const Entry& entry = _entries.top();
    const auto& children = entry.first->_children;
    if (entry.second < children.size() && children[entry.second]._name == name)
        return &children[entry.second];
    return nullptr;
}

void Deserializer::handleConditionalError(const std::string& name, bool isMandatory)
{
    if (isMandatory)
    {
        // Announcements left here would be applied to whatever is read next.
        _attr.clear();
        throw MissingParamException(name);
    }
}

// Finds the text for a name: the current element's own text for an empty name, else an announced
// attribute, else the next child element. If a mandatory value is missing it throws; for an
// optional one found is false and the empty string comes back. The reference points into the tree,
// to _value or to the static string, so callers copy it before going on.
const std::string& Deserializer::getData(const std::string& name, bool isMandatory, bool& found)
{
    static const std::string empty;
    found = false;
    KIVO_ASSERT(!_entries.empty());
    const Node& elem = *_entries.top().first;
    if (name.empty())
    {
        found = true;
        return elem._value;
    }
    auto it = _attr.find(name);
    if (it != _attr.end())
    {
        const Kivo::XML::AttributesImpl& attributes = elem._attributes;
        // The name is tried as a qualified name first, then in the announced namespace, then
        // without one.
        int index = attributes.getIndex(name);
        if (index < 0)
            index = attributes.getIndex(it->second.first, name);
        if (index < 0)
            index = attributes.getIndex(std::string(), name);
        // An announcement serves one read. The same name asked for again means a child element.
        _attr.erase(it);
        if (index < 0)
        {
            handleConditionalError(name, isMandatory);
            return empty;
        }
        // The value is held in a member so that the returned reference stays valid; the next
        // attribute read overwrites it.
        _value = attributes.getValue(index);
        found = true;
        return _value;
    }
    // The first name that was not announced ends the attributes and drops those not yet read.
    // Attributes must therefore be read before child elements.
    _attr.clear();
    if (const Node* pChild = nextChild(name))
    {
        // Simple values need no entry of their own: the parent just moves on to the next child.
        ++_entries.top().second;
        found = true;
        return pChild->_value;
    }
    handleConditionalError(name, isMandatory);
    return empty;
}

// Works on the top entry, so the element must have been pushed. It only reports mandatory
// attributes that are missing; values are read later by getData.
void Deserializer::checkAttributes()
{
    const Kivo::XML::AttributesImpl& attributes = _entries.top().first->_attributes;
    for (const auto& announced : _attr)
    {
        const std::string& name = announced.first;
        const bool present = attributes.getIndex(std::string(), name) >= 0 ||
                             attributes.getIndex(announced.second.first, name) >= 0 ||
                             attributes.getIndex(name) >= 0;
        if (!present && announced.second.second)
            throw MissingParamException("Missing mandatory attribute", name);
    }
}

// While header parameters are outstanding, a struct begun at message level is looked for in the
// Header, the envelope's first child, which becomes the fifth entry. Inside the Header or a nested
// struct the count differs and nothing is pushed.
void Deserializer::checkHeaderStart(const std::string&)
{
    if (!_headers.empty() && _entries.size() == 4)
    {
        const Node& envelope = _pRootNode->_children.front();
        _entries.push(Entry(&envelope._children.front(), 0));
    }
}

// With headers A and B, beginning A pushes the Header and A, six entries in all. Ending A leaves
// five and the Header in place, so B is found as its next child. Ending B empties _headers and
// takes the Header off, which brings the message element back on top.
void Deserializer::checkHeaderEnd(const std::string& name)
{
    if (!_headers.empty() && _entries.size() == 5)
    {
        _headers.erase(name);
        if (_headers.empty())
            _entries.pop();
    }
}

bool Deserializer::deserializeStructBegin(const std::string& name, bool isMandatory)
{
    checkHeaderStart(name);
    if (const Node* pChild = nextChild(name))
    {
        // The parent is advanced before the child is pushed, so that after deserializeStructEnd
        // reading goes on with the next sibling.
        ++_entries.top().second;
        _entries.push(Entry(pChild, 0));
        checkAttributes();
        // Needs the announcements still in _attr, to leave those attributes out.
        takeAnyAttributes(*pChild);
        return true;
    }
    // Without the element the collecting vector is let go, or a later struct would write its
    // attributes into it.
    _pAnyAttributes = nullptr;
    _attr.clear();
    handleConditionalError(name, isMandatory);
    return false;
}

void Deserializer::deserializeStructEnd(const std::string& name)
{
    if (_entries.top().first->_name == name)
        _entries.pop();
    // Runs after the struct's own entry is gone, since the test for five entries means the Header
    // is on top.
    checkHeaderEnd(name);
    KIVO_ASSERT(_attr.empty());
}

// Elements of a sequence are siblings of the same name and carry no count, so length is 0. The
// result only tells whether one comes next; nothing is consumed.
bool Deserializer::deserializeSequenceBegin(const std::string& name, bool, Kivo::UInt32& length)
{
    length = 0;
    return nextChild(name) != nullptr;
}

void Deserializer::deserializeSequenceEnd(const std::string&) {}

// Returns false for a missing element and then leaves isNull untouched. An element that is not nil
// stays unread for the call that takes its value.
bool Deserializer::deserializeNullableBegin(const std::string& name, bool, bool& isNull)
{
    const Node* pChild = nextChild(name);
    if (!pChild)
        return false;
    isNull = isNil(*pChild);
    // No value is read for a nil element, so it is stepped over here; otherwise it would block the
    // siblings behind it.
    if (isNull)
        ++_entries.top().second;
    return true;
}

void Deserializer::deserializeNullableEnd(const std::string&) {}

bool Deserializer::deserializeOptionalBegin(const std::string& name, bool, bool& isSpecified)
{
    isSpecified = nextChild(name) != nullptr;
    return isSpecified;
}

void Deserializer::deserializeOptionalEnd(const std::string&) {}

// Finds the text run between the last child read and the next one. In "ab<x/>cd" the value is
// "abcd" and the offset of x is 2: before x the run is 0 to 2, "ab"; once x is consumed it is 2 to
// 4, "cd".
bool Deserializer::pendingText(std::size_t& begin, std::size_t& length) const
{
    KIVO_ASSERT(!_entries.empty());
    const Entry& entry = _entries.top();
    // The run at this position was already handed out. The mark compares element and child index,
    // so it lapses once a child is consumed.
    if (entry == _textRead)
        return false;
    const Node& node = *entry.first;
    const auto& children = node._children;
    begin = entry.second == 0 ? 0 : children[entry.second - 1]._textOffset;
    const std::size_t end =
        entry.second < children.size() ? children[entry.second]._textOffset : node._value.size();
    // Children with no text between them have equal offsets, which gives length 0 and no pending
    // text.
    length = end > begin ? end - begin : 0;
    return length > 0;
}

bool Deserializer::deserializeText(const std::string&, std::string& text)
{
    std::size_t begin = 0;
    std::size_t length = 0;
    if (!pendingText(begin, length))
        return false;
    text = _entries.top().first->_value.substr(begin, length);
    // Only the mark changes, not the child index, so the element behind the text is still next.
    _textRead = _entries.top();
    return true;
}

// Names what comes next without consuming it: a text run goes first, then the next child by its
// name. With neither left the result is false and the alternative is empty.
bool Deserializer::deserializeChoiceBegin(const std::string&, std::string& alternative)
{
    KIVO_ASSERT(!_entries.empty());
    std::size_t begin = 0;
    std::size_t length = 0;
    if (pendingText(begin, length))
    {
        alternative = TEXT_ALTERNATIVE;
        return true;
    }
    const Entry& entry = _entries.top();
    const auto& children = entry.first->_children;
    if (entry.second >= children.size())
    {
        alternative.clear();
        return false;
    }
    alternative = children[entry.second]._name;
    return true;
}

// Keeps the address of the caller's vector until the next deserializeStructBegin fills it or lets
// it go; the vector must live that long.
void Deserializer::pushAnyAttributes(AnyAttributes& attributes)
{
    attributes.clear();
    _pAnyAttributes = &attributes;
}

void Deserializer::takeAnyAttributes(const Node& node)
{
    if (!_pAnyAttributes)
        return;
    AnyAttributes& any = *_pAnyAttributes;
    // Forgotten before filling, so that nested structs do not add their attributes to the same
    // vector.
    _pAnyAttributes = nullptr;
    for (const auto& attribute : node._attributes)
    {
        if (attribute.namespaceURI == Serializer::XSINAMESPACE)
            continue;
        // An announced attribute is read by name through getData and is left out here, whether it
        // came without a namespace or in the announced one. The same local name in another
        // namespace is still collected.
        const auto announced = _attr.find(attribute.localName);
        if (announced != _attr.end() &&
            (attribute.namespaceURI.empty() || attribute.namespaceURI == announced->second.first))
            continue;
        any.push_back({attribute.namespaceURI, attribute.localName, attribute.value});
    }
}

// Copies the element with everything below it, so the result does not depend on the tree. All
// attributes are taken, unlike in takeAnyAttributes. The recursion goes as deep as the tree, which
// MAX_DEPTH bounds.
void Deserializer::toAnyElement(const Node& node, AnyElement& element)
{
    element.namespaceURI = node._namespace;
    element.name = node._name;
    element.text.clear();
    element.attributes.clear();
    for (const auto& attribute : node._attributes)
        element.attributes.push_back({attribute.namespaceURI, attribute.localName, attribute.value});
    element.children.clear();
    // The element's character data is cut into the runs between its
    // children.
    std::size_t textBegin = 0;
    // Adds the run up to textEnd as a child that has just text. "ab<x/>cd" gives three children:
    // the text "ab", the element x and the text "cd". Empty runs add nothing, and the element's
    // own text stays empty.
    const auto addText = [&](std::size_t textEnd)
    {
        if (textEnd > textBegin)
        {
            element.children.emplace_back();
            element.children.back().text = node._value.substr(textBegin, textEnd - textBegin);
        }
        textBegin = textEnd;
    };
    for (const Node& child : node._children)
    {
        addText(child._textOffset);
        element.children.emplace_back();
        toAnyElement(child, element.children.back());
    }
    // The text behind the last child, or all of it if there are no children.
    addText(node._value.size());
}

// Takes the next child whatever its name. Text ahead of it is not reported; deserializeText has to
// fetch that first.
bool Deserializer::deserializeAnyElement(const std::string&, AnyElement& element)
{
    KIVO_ASSERT(!_entries.empty());
    Entry& entry = _entries.top();
    const auto& children = entry.first->_children;
    if (entry.second >= children.size())
        return false;
    toAnyElement(children[entry.second], element);
    ++entry.second;
    return true;
}

// Binary values come from child elements only; announced attributes are not consulted.
bool Deserializer::deserialize(const std::string& name, bool isMandatory, std::vector<char>& value)
{
    const Node* pChild = nextChild(name);
    if (!pChild)
    {
        handleConditionalError(name, isMandatory);
        return false;
    }
    // A peer may send base64 text inside an MTOM message too, so the absence of child elements
    // decides, not the mode alone.
    if (!_mtomEnabled || pChild->_children.empty())
    {
        value.clear();
        std::istringstream text(pChild->_value);
        Kivo::Base64Decoder decoder(text);
        char c;
        while (decoder.get(c))
            value.push_back(c);
    }
    else if (pChild->_children.front()._name == Serializer::XOPINCLUDE)
    {
        const std::string& href =
            pChild->_children.front()._attributes.getValue(std::string(), Serializer::XOPHREF);
        // "cid:part1" refers to the attachment with the ID part1. The bytes are copied, so several
        // elements may name the same one.
        if (href.size() > 4 && href.compare(0, 4, "cid:") == 0)
        {
            auto it = _attachments.find(href.substr(4));
            if (it != _attachments.end())
                value = it->second;
        }
    }
    ++_entries.top().second;
    return true;
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, std::string& value)
{
    bool found;
    const std::string& text = getData(name, isMandatory, found);
    if (found)
        value = text;
    return found;
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, char& value)
{
    bool found;
    const std::string& text = getData(name, isMandatory, found);
    if (!found)
        return false;
    // Exactly one byte is accepted. The text is not trimmed, so " a" is refused as well.
    if (text.size() != 1)
    {
        // The text is a reference to the tree or to _value; the copy keeps the exception's text
        // independent of what reset drops.
        const std::string copy = text;
        reset();
        throw InvalidValueException("Illegal char value in " + name, copy);
    }
    value = text[0];
    return true;
}

// Shared by the boolean and numeric overloads: getData finds the text, parse converts it, and
// typeName appears only in the error message.
template <class T>
bool Deserializer::deserializeValue(const std::string& name, bool isMandatory, T& value,
                                    bool (*parse)(const std::string&, T&), const char* typeName)
{
    bool found;
    const std::string& text = getData(name, isMandatory, found);
    if (!found)
        return false;
    // Parsing goes into a local, so the caller's value stays unchanged when the text is refused.
    T parsed{};
    if (!parse(text, parsed))
    {
        const std::string copy = text;
        reset();
        throw InvalidValueException(std::string("Illegal ") + typeName + " value in " + name, copy);
    }
    value = parsed;
    return true;
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, bool& value)
{
    return deserializeValue(name, isMandatory, value, &SchemaText::parseBoolean, "boolean");
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, double& value)
{
    return deserializeValue(name, isMandatory, value, &SchemaText::parseDouble, "double");
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, float& value)
{
    return deserializeValue(name, isMandatory, value, &SchemaText::parseFloat, "float");
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::UInt64& value)
{
    return deserializeValue(name, isMandatory, value, &SchemaText::parseInteger<Kivo::UInt64>,
                            "unsignedLong");
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::Int64& value)
{
    return deserializeValue(name, isMandatory, value, &SchemaText::parseInteger<Kivo::Int64>, "long");
}

// This and the overload for long require that the 64-bit types be other types on the platform;
// otherwise the signatures would clash.
bool Deserializer::deserialize(const std::string& name, bool isMandatory, unsigned long& value)
{
    return deserializeValue(name, isMandatory, value, &SchemaText::parseInteger<unsigned long>,
                            "unsignedLong");
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, long& value)
{
    return deserializeValue(name, isMandatory, value, &SchemaText::parseInteger<long>, "long");
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::UInt32& value)
{
    return deserializeValue(name, isMandatory, value, &SchemaText::parseInteger<Kivo::UInt32>, "unsignedInt");
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::Int32& value)
{
    return deserializeValue(name, isMandatory, value, &SchemaText::parseInteger<Kivo::Int32>, "int");
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::UInt16& value)
{
    return deserializeValue(name, isMandatory, value, &SchemaText::parseInteger<Kivo::UInt16>,
                            "unsignedShort");
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::Int16& value)
{
    return deserializeValue(name, isMandatory, value, &SchemaText::parseInteger<Kivo::Int16>, "short");
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::UInt8& value)
{
    return deserializeValue(name, isMandatory, value, &SchemaText::parseInteger<Kivo::UInt8>, "unsignedByte");
}

bool Deserializer::deserialize(const std::string& name, bool isMandatory, Kivo::Int8& value)
{
    return deserializeValue(name, isMandatory, value, &SchemaText::parseInteger<Kivo::Int8>, "byte");
}

// Must be called before the element that carries the attribute is begun, since checkAttributes
// tests for it there. getData later takes the entry out.
void Deserializer::pushAttribute(const std::string& attrNamespace, const std::string& name, bool isMandatory)
{
    _attr.emplace(name, std::make_pair(attrNamespace, isMandatory));
}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
