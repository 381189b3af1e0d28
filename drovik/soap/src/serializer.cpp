/*
 * Writes SOAP messages and faults as XML to a stream, with larger byte vectors as MIME parts when
 * MTOM is on. A message without headers goes straight to the XML writer; one with headers is first
 * gathered as a tree of delayed elements, because header values arrive among the parameters but
 * belong before the body. Member pointers choose between the tree handlers (Impl) and the writer
 * handlers (Xml), and writeRoot switches a message over. For MTOM, createMTOMContentType comes
 * before setup, which uses its boundary and content ID. serializeMessageEnd closes the envelope,
 * adds the parts and flushes.
 */
#include "kivo/drovik/soap/serializer.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"
#include "kivo/mutex.h"
#include "kivo/net/messageheader.h"
#include "kivo/net/multipartwriter.h"
#include "kivo/scopedlock.h"
#include "kivo/uuid.h"
#include "kivo/uuidgenerator.h"
#include "kivo/xml/namespacesupport.h"
#include "kivo/xml/xmlwriter.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

const std::string Serializer::SOAP11NAMESPACE = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string Serializer::SOAP12NAMESPACE = "http://www.w3.org/2003/05/soap-envelope";
const std::string Serializer::SOAPENCODINGNAMESPACE = "http://schemas.xmlsoap.org/soap/encoding/";
const std::string Serializer::XSINAMESPACE = "http://www.w3.org/2001/XMLSchema-instance";
const std::string Serializer::XOPNAMESPACE = "http://www.w3.org/2004/08/xop/include";
const std::string Serializer::SOAPPREFIX = "soap";
const std::string Serializer::XSIPREFIX = "xsi";
const std::string Serializer::ENVELOPE = "Envelope";
const std::string Serializer::SOAPHEADER = "Header";
const std::string Serializer::SOAPBODY = "Body";
const std::string Serializer::ENCODINGSTYLE = "encodingStyle";
const std::string Serializer::FAULT = "Fault";
const std::string Serializer::FAULTCODE = "faultcode";
const std::string Serializer::FAULTSTRING = "faultstring";
// The fault code values spell out the prefix, which has to equal SOAPPREFIX, the one declared on
// the envelope; otherwise they would name an undeclared prefix.
const std::string Serializer::FAULTCODESERVER = "soap:Server";
const std::string Serializer::FAULTCODECLIENT = "soap:Client";
const std::string Serializer::CODE = "Code";
const std::string Serializer::CODE_VALUE = "Value";
const std::string Serializer::CODEVALUERECEIVER = "soap:Receiver";
const std::string Serializer::CODEVALUESENDER = "soap:Sender";
const std::string Serializer::REASON = "Reason";
const std::string Serializer::REASON_TEXT = "Text";
const std::string Serializer::LANG = "lang";
const std::string Serializer::REPLY = "Response";
const std::string Serializer::XSINIL = "nil";
const std::string Serializer::XOPINCLUDE = "Include";
const std::string Serializer::XOPHREF = "href";
const std::string Serializer::VAL_TRUE = "true";
const std::string Serializer::VAL_FALSE = "false";
// Stands for no namespace, no qualified name or no text. currentNamespace returns a reference and
// passes this as the fallback, so it has to be a lasting object.
const std::string Serializer::EMPTYSTRING;
const Kivo::XML::AttributesImpl Serializer::EMPTYATTRIBUTES;

namespace
{

const std::string CDATA_TYPE = "CDATA";
// Byte vectors from this size on travel as attachments when MTOM is on.
const std::size_t MIN_ATTACHMENT_SIZE = 64;

// Guards the domain. Mutex and domain are function-local statics, so they exist from their first
// use on, even if that is in another static initialiser.
Kivo::FastMutex& domainMutex()
{
    static Kivo::FastMutex mutex;
    return mutex;
}

// Hands out the shared string itself, so callers hold domainMutex while they read or write it.
std::string& contentIDDomain()
{
    static std::string domain = "drovik.kivo.invalid";
    return domain;
}

// The type parameter names the content type the envelope would have outside XOP: for SOAP 1.1 the
// result ends in type="text/xml".
std::string rootPartContentType(Serializer::SOAPVersion version)
{
    return std::string("application/xop+xml; charset=\"utf-8\"; type=\"") +
           (version == Serializer::SOAP_1_1 ? "text/xml" : "application/soap+xml") + "\"";
}

} // namespace

Serializer::DelayedElement::DelayedElement() : simple(false), current(-1) {}

Serializer::DelayedElement::DelayedElement(const std::string& name_, const std::string& namespaceURI_,
                                           const std::string& value_, bool simple_)
    : name(name_), namespaceURI(namespaceURI_), value(value_), simple(simple_), current(-1)
{
}

// The attribute names are those still awaited: a scalar serialized later under one of them becomes
// an attribute of this element instead of a child.
Serializer::DelayedElement::DelayedElement(const std::string& name_, const std::string& namespaceURI_,
                                           const std::string& value_, bool simple_,
                                           const AttributeNames& attributeNames_)
    : name(name_), namespaceURI(namespaceURI_), value(value_), simple(simple_),
      attributeNames(attributeNames_), current(-1)
{
}

// A nil element: no text, and xsi:nil set to true.
Serializer::DelayedElement::DelayedElement(const std::string& name_, const std::string& namespaceURI_)
    : name(name_), namespaceURI(namespaceURI_), simple(true), current(-1)
{
    attributes.addAttribute(XSINAMESPACE, XSINIL, XSIPREFIX + ":" + XSINIL, CDATA_TYPE, VAL_TRUE);
}

// A text node: the empty name tells write to put out the characters without tags.
Serializer::DelayedElement::DelayedElement(const std::string& value_)
    : value(value_), simple(true), current(-1)
{
}

Serializer::Serializer(SOAPVersion version, bool prettyPrint)
    : _soapVersion(SOAP_1_1), _mtomEnabled(false), _prettyPrint(prettyPrint), _pNamespace(&SOAP11NAMESPACE),
      _pKeptStream(nullptr), _level(0), _xmlMode(false), _pStream(nullptr)
{
    setSOAPVersion(version);
    // Gives the handler pointers their first values.
    resetImpl();
}

Serializer::Serializer(bool prettyPrint) : Serializer(SOAP_1_1, prettyPrint) {}

Serializer::~Serializer() = default;

void Serializer::setSOAPVersion(SOAPVersion version)
{
    _soapVersion = version;
    _pNamespace = version == SOAP_1_1 ? &SOAP11NAMESPACE : &SOAP12NAMESPACE;
}

void Serializer::setContentIDDomain(const std::string& domain)
{
    Kivo::FastMutex::ScopedLock lock(domainMutex());
    contentIDDomain() = domain;
}

std::string Serializer::getContentIDDomain()
{
    Kivo::FastMutex::ScopedLock lock(domainMutex());
    // The copy is made before the lock is released, so no caller reads the string while another
    // thread changes it.
    return contentIDDomain();
}

std::string Serializer::createContentID()
{
    Kivo::UUIDGenerator generator;
    return generator.createRandom().toString() + "@" + getContentIDDomain();
}

// Makes a new boundary and root content ID and stores both, since setupImpl has to write the same
// ones into the body that are announced here.
std::string Serializer::createMTOMContentType(const std::string& action)
{
    _boundary = Kivo::Net::MultipartWriter::createBoundary();
    _contentID = createContentID();
    std::string result = "Multipart/Related; boundary=\"";
    result += _boundary;
    result += "\"; type=\"application/xop+xml\"; start=\"<";
    result += _contentID;
    result += ">\"; start-info=\"";
    if (_soapVersion == SOAP_1_1)
    {
        result += "text/xml";
    }
    else
    {
        result += "application/soap+xml";
        // Only SOAP 1.2 carries the action in the content type; SOAP 1.1 has a separate SOAPAction
        // header for it.
        if (!action.empty())
        {
            result += "\"; action=\"";
            result += action;
        }
    }
    // Closes whichever value came last, start-info or action.
    result += "\"";
    return result;
}

// Goes back to tree mode and drops the state of the current message. The SOAP version, the kept
// writer, the plain envelope and the MTOM boundary and content ID survive a reset.
void Serializer::resetImpl()
{
    _anyAttr.clear();
    _pMultipartWriter.reset();
    _pXMLWriter.reset();
    _attr.clear();
    _headers.clear();
    _level = 0;
    _pRoot.reset();
    _pDelayed.reset();
    // The stack holds plain pointers into the tree released above, so none may stay.
    while (!_elements.empty())
        _elements.pop();
    _startElement = &Serializer::handleStartElementImpl;
    _startElementComplex = &Serializer::handleStartElementComplexImpl;
    _endElementComplex = &Serializer::handleEndElementComplexImpl;
    _startElementNil = &Serializer::handleStartElementNilImpl;
    _startElementInclude = &Serializer::handleStartElementIncludeImpl;
    _xmlMode = false;
    _attachments.clear();
}

// Under MTOM the XML writer writes to the stream of the root part, otherwise directly to the given
// stream. Taking the kept writer empties _pKeptWriter until serializeMessageEnd gives it back.
void Serializer::setupImpl(std::ostream& out)
{
    const int options = _prettyPrint ? Kivo::XML::XMLWriter::PRETTY_PRINT : 0;
    if (_mtomEnabled)
    {
        _pMultipartWriter.reset(new Kivo::Net::MultipartWriter(out, _boundary));
        Kivo::Net::MessageHeader header;
        header.set("Content-Type", rootPartContentType(_soapVersion));
        header.set("Content-Transfer-Encoding", "8bit");
        // Matches the start parameter from createMTOMContentType, by which a receiver finds the
        // root part.
        header.set("Content-ID", "<" + _contentID + ">");
        _pMultipartWriter->nextPart(header);
        _pXMLWriter.reset(new Kivo::XML::XMLWriter(_pMultipartWriter->stream(), options));
    }
    else if (_pKeptWriter && &out == _pKeptStream)
    {
        _pXMLWriter = std::move(_pKeptWriter);
    }
    else
    {
        _pXMLWriter.reset(new Kivo::XML::XMLWriter(out, options));
    }
    _pStream = &out;
}

// Registers the stream whose writer is reused from message to message; another stream drops the
// old writer. Streams are told apart by address alone, so the registered one has to live as long
// as the serializer may be set up with it.
void Serializer::keepWriterFor(std::ostream& out)
{
    if (&out != _pKeptStream)
        _pKeptWriter.reset();
    _pKeptStream = &out;
}

const std::string& Serializer::currentNamespace() const
{
    return getProperty(PROP_NAMESPACE, EMPTYSTRING);
}

// Setup has to come first, since it makes the XML writer. Event messages are treated as a
// programming error.
void Serializer::checkMessageType(MessageType type) const
{
    KIVO_ASSERT(_pXMLWriter.get());
    if (type == MESSAGE_EVENT || type == MESSAGE_EVENT_REPLY)
        KIVO_BUGCHECK();
}

void Serializer::serializeMessageBegin(const std::string& name, MessageType type)
{
    checkMessageType(type);
    createEnvelope();
    // The stack now holds Envelope and Body; in tree mode serializeStructBegin adds the message
    // element as the third entry. Without headers the root is written before that, so the message
    // element already goes to the writer.
    _elements.push(&_pRoot->children.back());
    if (_headers.empty())
        writeRoot();
    serializeStructBegin(name);
}

void Serializer::createEnvelope()
{
    // Each property names one header parameter and is popped, so that it counts for this message
    // only.
    while (hasProperty(PROP_HEADER))
    {
        _headers.insert(getProperty(PROP_HEADER));
        popProperty(PROP_HEADER);
    }
    // An envelope without headers is written as soon as it is made and is
    // never changed: the one of the last such message serves again while
    // the SOAP version is the same.
    const bool plain = _headers.empty();
    if (plain && _pPlainEnvelope && _pPlainEnvelope->namespaceURI == *_pNamespace)
    {
        _pRoot = _pPlainEnvelope;
    }
    else
    {
        _pRoot = std::make_shared<DelayedElement>(ENVELOPE, *_pNamespace, EMPTYSTRING, false);
        if (_soapVersion == SOAP_1_1)
            _pRoot->attributes.addAttribute(*_pNamespace, ENCODINGSTYLE, SOAPPREFIX + ":" + ENCODINGSTYLE,
                                            CDATA_TYPE, SOAPENCODINGNAMESPACE);
        if (!plain)
            _pRoot->children.emplace_back(SOAPHEADER, *_pNamespace, EMPTYSTRING, false);
        // The root gets its last child here, before pointers to its children go on the stack:
        // later growth could move them and leave the pointers dangling.
        _pRoot->children.emplace_back(SOAPBODY, *_pNamespace, EMPTYSTRING, false);
        _pRoot->current = static_cast<int>(_pRoot->children.size()) - 1;
        if (plain)
            _pPlainEnvelope = _pRoot;
    }
    _elements.push(_pRoot.get());
}

// Writes what has been gathered and leaves its end open. With Header and Body, i = 0 gives 1 < 2
// and closes Header, while i = 1 gives 2 < 2 and leaves Body open, along with a message element
// already in it.
void Serializer::writeRoot()
{
    _pXMLWriter->startDocument();
    _pXMLWriter->startPrefixMapping(SOAPPREFIX, *_pNamespace);
    _pXMLWriter->startPrefixMapping(XSIPREFIX, XSINAMESPACE);
    _pXMLWriter->startElement(_pRoot->namespaceURI, _pRoot->name, _pRoot->name, _pRoot->attributes);
    for (std::size_t i = 0; i < _pRoot->children.size(); ++i)
        write(_pRoot->children[i], i + 1 < _pRoot->children.size());
    switchToXml();
}

// Holds for the rest of the message, as only resetImpl puts the tree handlers back. What is
// serialized from now on lands inside the tags left open.
void Serializer::switchToXml()
{
    _startElement = &Serializer::handleStartElementXml;
    _startElementComplex = &Serializer::handleStartElementComplexXml;
    _endElementComplex = &Serializer::handleEndElementComplexXml;
    _startElementNil = &Serializer::handleStartElementNilXml;
    _startElementInclude = &Serializer::handleStartElementIncludeXml;
    _xmlMode = true;
}

// Writes an element, its text and then its children. The close flag is passed down, so false
// leaves the children open too, not just the element itself.
void Serializer::write(const DelayedElement& elem, bool close)
{
    if (elem.name.empty())
    {
        KIVO_ASSERT(elem.children.empty());
        _pXMLWriter->characters(elem.value);
        return;
    }
    _pXMLWriter->startElement(elem.namespaceURI, elem.name, EMPTYSTRING, elem.attributes);
    if (!elem.value.empty())
        _pXMLWriter->characters(elem.value);
    for (const auto& child : elem.children)
        write(child, close);
    if (close)
        _pXMLWriter->endElement(elem.namespaceURI, elem.name, EMPTYSTRING);
}

// Writes the start tag that was held back for its attributes. A simple element is finished at once
// with text and end tag; a structure stays open for its children.
void Serializer::releaseDelayed()
{
    if (!_pDelayed)
        return;
    // Cleared first so that a writer error leaves no half-released element.
    std::shared_ptr<DelayedElement> pElem;
    pElem.swap(_pDelayed);
    _pXMLWriter->startElement(pElem->namespaceURI, pElem->name, EMPTYSTRING, pElem->attributes);
    if (!pElem->value.empty())
        _pXMLWriter->characters(pElem->value);
    if (pElem->simple)
        _pXMLWriter->endElement(pElem->namespaceURI, pElem->name, EMPTYSTRING);
}

// Adds to the element on top of the stack. The reference holds until the same parent gets another
// child, which may move the earlier ones.
Serializer::DelayedElement& Serializer::appendChild(DelayedElement&& child)
{
    DelayedElement* pParent = _elements.top();
    pParent->children.push_back(std::move(child));
    pParent->current = static_cast<int>(pParent->children.size()) - 1;
    return pParent->children.back();
}

// Acts only on direct children of the message element (level 1) while headers are expected. A
// header name directs the child into Header. Any other name ends the gathering, and true tells the
// caller to go on with its Xml handler, as the tree has been written.
bool Serializer::checkHeadersStart(const std::string& name)
{
    if (_level != 1 || _headers.empty())
        return false;
    if (_headers.find(name) == _headers.end())
    {
        // The first body parameter ends the header block: the message element
        // collected so far is written with the tree and stays open.
        _elements.pop();
        writeRoot();
        return true;
    }
    // Three entries are Envelope, Body and the message element, so Header becomes the fourth. With
    // four it is there already from an earlier header and is not pushed again.
    if (_elements.size() == 3)
        _elements.push(&_pRoot->children.front());
    return false;
}

// Called once the level has dropped, so 1 again means a direct child of the message element. If
// two structures A and B are the headers, the end of A leaves one name and the end of B none,
// which writes the root. Scalar headers do not pass here and keep their names in the set.
void Serializer::checkHeadersEnd(const std::string& name)
{
    if (_level != 1 || _headers.empty())
        return;
    _headers.erase(name);
    if (_headers.empty())
    {
        _elements.pop();
        writeRoot();
    }
}

void Serializer::handleStartElementComplexImpl(const std::string& name)
{
    if (checkHeadersStart(name))
    {
        handleStartElementComplexXml(name);
        return;
    }
    // Counted after the check, which needs the level of the parent: 0 for the message element, 1
    // for its parameters.
    ++_level;
    DelayedElement& child = appendChild(DelayedElement(name, currentNamespace(), EMPTYSTRING, false, _attr));
    _attr.clear();
    takeAnyAttributes(child.attributes);
    // The pointer stays valid because the parent gets no further child while this one is on the
    // stack.
    _elements.push(&child);
}

void Serializer::handleEndElementComplexImpl(const std::string& name)
{
    DelayedElement* pElem = _elements.top();
    KIVO_ASSERT(name == pElem->name);
    _elements.pop();
    --_level;
    checkHeadersEnd(name);
}

void Serializer::handleStartElementImpl(const std::string& name, const std::string& text)
{
    DelayedElement* pParent = _elements.top();
    // Attributes are matched before headers, so an attribute of the message element does not end
    // the header block. The name is then used up, and a second value under it is treated as an
    // element.
    auto it = pParent->attributeNames.find(name);
    if (it != pParent->attributeNames.end())
    {
        pParent->attributes.addAttribute(it->second, name, EMPTYSTRING, CDATA_TYPE, text);
        pParent->attributeNames.erase(it);
        return;
    }
    if (checkHeadersStart(name))
    {
        handleStartElementXml(name, text);
        return;
    }
    if (name.empty())
        appendChild(DelayedElement(text));
    else
        appendChild(DelayedElement(name, currentNamespace(), text, true));
}

void Serializer::handleStartElementNilImpl(const std::string& name)
{
    if (checkHeadersStart(name))
    {
        handleStartElementNilXml(name);
        return;
    }
    appendChild(DelayedElement(name, currentNamespace()));
}

void Serializer::handleStartElementIncludeImpl(const std::string& name, const std::string& contentID)
{
    if (checkHeadersStart(name))
    {
        handleStartElementIncludeXml(name, contentID);
        return;
    }
    DelayedElement& include = appendChild(DelayedElement(XOPINCLUDE, XOPNAMESPACE));
    include.attributes.addAttribute(EMPTYSTRING, XOPHREF, XOPHREF, CDATA_TYPE, "cid:" + contentID);
}

// A start tag cannot be changed once written, so a structure with announced or extra attributes is
// held in _pDelayed; without them it goes out at once.
void Serializer::handleStartElementComplexXml(const std::string& name)
{
    releaseDelayed();
    if (_attr.empty() && _anyAttr.empty())
    {
        _pXMLWriter->startElement(currentNamespace(), name, EMPTYSTRING);
    }
    else
    {
        _pDelayed = std::make_shared<DelayedElement>(name, currentNamespace(), EMPTYSTRING, false, _attr);
        _attr.clear();
        takeAnyAttributes(_pDelayed->attributes);
    }
}

void Serializer::handleStartElementXml(const std::string& name, const std::string& text)
{
    KIVO_ASSERT(_pXMLWriter.get());
    if (_pDelayed)
    {
        auto it = _pDelayed->attributeNames.find(name);
        if (it != _pDelayed->attributeNames.end())
        {
            _pDelayed->attributes.addAttribute(it->second, name, EMPTYSTRING, CDATA_TYPE, text);
            _pDelayed->attributeNames.erase(it);
            // With names a and b announced, the value of a leaves one name waiting and the value
            // of b empties the list, which releases the element. If b never comes, the next other
            // element releases it.
            if (_pDelayed->attributeNames.empty())
                releaseDelayed();
            return;
        }
        releaseDelayed();
    }
    if (!_attr.empty())
    {
        // A scalar with attributes of its own is held together with its text, since the values of
        // those attributes are serialized after it.
        _pDelayed = std::make_shared<DelayedElement>(name, currentNamespace(), text, true, _attr);
        _attr.clear();
        return;
    }
    const std::string& ns = currentNamespace();
    // An empty name means bare text without tags. An empty text under a name still gives the
    // element, with nothing in it.
    if (!name.empty())
        _pXMLWriter->startElement(ns, name, EMPTYSTRING);
    if (!text.empty())
        _pXMLWriter->characters(text);
    if (!name.empty())
        _pXMLWriter->endElement(ns, name, EMPTYSTRING);
}

void Serializer::handleEndElementComplexXml(const std::string& name)
{
    KIVO_ASSERT(_attr.empty());
    if (_pDelayed && !_pDelayed->simple)
    {
        // The structure being ended received no child.
        std::string ns = _pDelayed->namespaceURI;
        std::string delayedName = _pDelayed->name;
        // This frees the held element, which is why its namespace and name were copied first.
        releaseDelayed();
        _pXMLWriter->endElement(ns, delayedName, EMPTYSTRING);
        return;
    }
    // A scalar still held for its attributes belongs inside this structure and has to go out
    // before the end tag.
    releaseDelayed();
    _pXMLWriter->endElement(currentNamespace(), name, EMPTYSTRING);
}

void Serializer::handleStartElementNilXml(const std::string& name)
{
    KIVO_ASSERT(_attr.empty());
    releaseDelayed();
    // Built only for the xsi:nil attribute its constructor adds; it is written at once and never
    // joins the tree.
    DelayedElement nil(name, currentNamespace());
    _pXMLWriter->emptyElement(nil.namespaceURI, nil.name, EMPTYSTRING, nil.attributes);
}

void Serializer::handleStartElementIncludeXml(const std::string&, const std::string& contentID)
{
    KIVO_ASSERT(_attr.empty());
    releaseDelayed();
    Kivo::XML::AttributesImpl attributes;
    // The reference is cid: and the bare ID; writeParts puts the same ID in angle brackets in the
    // header of the part.
    attributes.addAttribute(EMPTYSTRING, XOPHREF, XOPHREF, CDATA_TYPE, "cid:" + contentID);
    _pXMLWriter->emptyElement(XOPNAMESPACE, XOPINCLUDE, EMPTYSTRING, attributes);
}

void Serializer::serializeMessageEnd(const std::string& name, MessageType type)
{
    checkMessageType(type);
    // The tree is still held if no parameter ended the header block, as when the message has only
    // scalar headers.
    if (!_xmlMode)
        writeRoot();
    serializeStructEnd(name);
    closeXML();
    // Decided before the members it depends on are cleared. A writer used under MTOM is not kept,
    // because it writes to a part of this one message.
    const bool keep = !_pMultipartWriter && _pStream && _pStream == _pKeptStream;
    if (_pMultipartWriter)
    {
        writeParts();
        _pMultipartWriter->close();
        _pMultipartWriter.reset();
        // These are pointers to the callers' vectors, which are free to go once the message is
        // written.
        _attachments.clear();
    }
    if (_pStream)
        _pStream->flush();
    _pStream = nullptr;
    // A writer is kept only after a complete message; one that an error left in the middle of a
    // document stays in _pXMLWriter and is dropped by resetImpl.
    if (keep)
        _pKeptWriter = std::move(_pXMLWriter);
    else
        _pXMLWriter.reset();
}

// Ends what writeRoot left open, innermost first. The message element must already have been ended
// by serializeStructEnd.
void Serializer::closeXML()
{
    _pXMLWriter->endElement(*_pNamespace, SOAPBODY, EMPTYSTRING);
    _pXMLWriter->endElement(*_pNamespace, ENVELOPE, EMPTYSTRING);
    _pXMLWriter->endPrefixMapping(SOAPPREFIX);
    _pXMLWriter->endPrefixMapping(XSIPREFIX);
    _pXMLWriter->endDocument();
}

// The bytes are read only now, so a vector passed to serialize has to stay alive and unchanged
// until serializeMessageEnd.
void Serializer::writeParts()
{
    for (const auto& attachment : _attachments)
    {
        Kivo::Net::MessageHeader header;
        header.set("Content-Type", "application/binary");
        header.set("Content-Transfer-Encoding", "binary");
        header.set("Content-ID", "<" + attachment.first + ">");
        _pMultipartWriter->nextPart(header);
        const std::vector<char>& bytes = *attachment.second;
        if (!bytes.empty())
            _pMultipartWriter->stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

// Writes a complete envelope straight to the writer, without the tree or the handlers, so it needs
// setup but no serializeMessageBegin.
void Serializer::serializeFaultMessage(const std::string&, Kivo::Exception& exc)
{
    KIVO_ASSERT(_pXMLWriter.get());
    Kivo::XML::XMLWriter& writer = *_pXMLWriter;
    const std::string& ns = *_pNamespace;
    writer.startDocument();
    writer.startPrefixMapping(SOAPPREFIX, ns);
    Kivo::XML::AttributesImpl envelopeAttributes;
    if (_soapVersion == SOAP_1_1)
        envelopeAttributes.addAttribute(ns, ENCODINGSTYLE, SOAPPREFIX + ":" + ENCODINGSTYLE, CDATA_TYPE,
                                        SOAPENCODINGNAMESPACE);
    writer.startElement(ns, ENVELOPE, ENVELOPE, envelopeAttributes);
    writer.startElement(ns, SOAPBODY, EMPTYSTRING);
    writer.startElement(ns, FAULT, EMPTYSTRING);
    // A message that could not be deserialized counts as the sender's fault: soap:Client in SOAP
    // 1.1, soap:Sender in 1.2. Any other exception gives soap:Server or soap:Receiver.
    const bool senderFault = dynamic_cast<const DeserializerException*>(&exc) != nullptr;
    if (_soapVersion == SOAP_1_1)
    {
        // In SOAP 1.1 these two elements belong to no namespace, unlike the SOAP 1.2 ones below.
        writer.textElement(EMPTYSTRING, FAULTCODE, FAULTCODE,
                           senderFault ? FAULTCODECLIENT : FAULTCODESERVER);
        writer.textElement(EMPTYSTRING, FAULTSTRING, FAULTSTRING, exc.displayText());
    }
    else
    {
        writer.startElement(ns, CODE, EMPTYSTRING);
        writer.textElement(ns, CODE_VALUE, EMPTYSTRING, senderFault ? CODEVALUESENDER : CODEVALUERECEIVER);
        writer.endElement(ns, CODE, EMPTYSTRING);
        writer.startElement(ns, REASON, EMPTYSTRING);
        Kivo::XML::AttributesImpl langAttributes;
        // SOAP 1.2 requires xml:lang on a reason text. The xml prefix is predefined, so no mapping
        // is started for it.
        langAttributes.addAttribute(Kivo::XML::NamespaceSupport::XML_NAMESPACE, LANG, "xml:" + LANG,
                                    CDATA_TYPE, "en");
        writer.startElement(ns, REASON_TEXT, EMPTYSTRING, langAttributes);
        writer.characters(exc.displayText());
        writer.endElement(ns, REASON_TEXT, EMPTYSTRING);
        writer.endElement(ns, REASON, EMPTYSTRING);
    }
    writer.endElement(ns, FAULT, EMPTYSTRING);
    writer.endElement(ns, SOAPBODY, EMPTYSTRING);
    writer.endElement(ns, ENVELOPE, EMPTYSTRING);
    writer.endPrefixMapping(SOAPPREFIX);
    writer.endDocument();
    // The writer is not kept after a fault, so the next setup makes a new one even for the
    // registered stream.
    _pXMLWriter.reset();
}

void Serializer::serializeStructBegin(const std::string& name)
{
    if (!_pRoot && !_xmlMode)
    {
        // A structure written on its own, outside any envelope.
        KIVO_ASSERT(_pXMLWriter.get());
        _pXMLWriter->startDocument();
        _pXMLWriter->startPrefixMapping(XSIPREFIX, XSINAMESPACE);
        // Structures nested in this one find _xmlMode set and do not start a second document.
        switchToXml();
    }
    (this->*_startElementComplex)(name);
}

void Serializer::serializeStructEnd(const std::string& name)
{
    (this->*_endElementComplex)(name);
    // Depth 0 means a structure written on its own has ended. Inside a message Body and Envelope
    // are still open at this point, and closeXML ends the document.
    if (_xmlMode && _pXMLWriter && _pXMLWriter->depth() == 0)
    {
        _pXMLWriter->endPrefixMapping(XSIPREFIX);
        _pXMLWriter->endDocument();
    }
}

// A sequence gets no element of its own and its length is not written; only what is serialized
// between the two calls appears.
void Serializer::serializeSequenceBegin(const std::string&, Kivo::UInt32) {}

void Serializer::serializeSequenceEnd(const std::string&) {}

void Serializer::serializeNullableBegin(const std::string& name, bool isNull)
{
    // Only null leaves a mark, an element with xsi:nil; a value that is present writes its own
    // element.
    if (isNull)
        (this->*_startElementNil)(name);
}

void Serializer::serializeNullableEnd(const std::string&) {}

// An absent optional value leaves nothing in the message, unlike a null one.
void Serializer::serializeOptionalBegin(const std::string&, bool) {}

void Serializer::serializeOptionalEnd(const std::string&) {}

void Serializer::serializeChoiceBegin(const std::string&, const std::string&) {}

// Collects attributes for the next structure that starts, in either mode; scalars and nil elements
// do not take them.
void Serializer::pushAnyAttributes(const AnyAttributes& attributes)
{
    _anyAttr.insert(_anyAttr.end(), attributes.begin(), attributes.end());
}

void Serializer::takeAnyAttributes(Kivo::XML::AttributesImpl& attributes)
{
    for (const AnyAttribute& attribute : _anyAttr)
        attributes.addAttribute(attribute.namespaceURI, attribute.name, EMPTYSTRING, CDATA_TYPE,
                                attribute.value);
    // Cleared so that the attributes end up on one element only.
    _anyAttr.clear();
}

// Copies the element with all its descendants into the form that write and the tree use, calling
// itself for each child.
Serializer::DelayedElement Serializer::delayedElement(const AnyElement& element)
{
    if (element.isText())
        return DelayedElement(element.text);
    DelayedElement result(element.name, element.namespaceURI, EMPTYSTRING, false);
    for (const AnyAttribute& attribute : element.attributes)
        result.attributes.addAttribute(attribute.namespaceURI, attribute.name, EMPTYSTRING, CDATA_TYPE,
                                       attribute.value);
    result.children.reserve(element.children.size());
    for (const AnyElement& child : element.children)
        result.children.push_back(delayedElement(child));
    return result;
}

void Serializer::serializeText(const std::string&, const std::string& text)
{
    if (text.empty())
        return;
    if (!_xmlMode)
    {
        appendChild(DelayedElement(text));
        return;
    }
    // The text belongs inside the element still held, so that start tag goes out first.
    releaseDelayed();
    _pXMLWriter->characters(text);
}

void Serializer::serializeAnyElement(const std::string&, const AnyElement* pElement)
{
    if (!pElement)
        return;
    // The header check runs only in tree mode. If it writes the root, the element no longer fits
    // the tree and falls through to the writer below.
    if (!_xmlMode && !checkHeadersStart(pElement->name))
    {
        appendChild(delayedElement(*pElement));
        return;
    }
    KIVO_ASSERT(_attr.empty());
    releaseDelayed();
    write(delayedElement(*pElement), true);
}

void Serializer::serializeData(const std::string& name, const std::string& text)
{
    (this->*_startElement)(name, text);
}

void Serializer::serialize(const std::string& name, const std::vector<char>& value)
{
    // With MTOM on, 63 bytes still travel as text and 64 become an attachment, where the element
    // holds just an Include that refers to the part.
    if (_mtomEnabled && value.size() >= MIN_ATTACHMENT_SIZE)
    {
        const std::string id = createContentID();
        _attachments[id] = &value;
        (this->*_startElementComplex)(name);
        (this->*_startElementInclude)(name, id);
        (this->*_endElementComplex)(name);
        return;
    }
    Kivo::Drovik::TextSerializer::serialize(name, value);
}

// The value must not be null, as a string is built from it.
void Serializer::serialize(const std::string& name, const char* value)
{
    serializeData(name, std::string(value));
}

void Serializer::serialize(const std::string& name, bool value)
{
    serializeData(name, value ? VAL_TRUE : VAL_FALSE);
}

// Has to be called before the element that carries the attribute; the attribute's value follows
// later as a scalar of the same name.
void Serializer::pushAttribute(const std::string& attrNamespace, const std::string& name)
{
    _attr.emplace(name, attrNamespace);
}

// Declares the namespace under a generated prefix unless it is mapped already, so repeated calls
// add no second mapping while the first is in force.
void Serializer::registerNamespace(const std::string& namespaceURI)
{
    KIVO_ASSERT(_pXMLWriter.get());
    if (!_pXMLWriter->isNamespaceMapped(namespaceURI))
        _pXMLWriter->startPrefixMapping(_pXMLWriter->uniquePrefix(), namespaceURI);
}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
