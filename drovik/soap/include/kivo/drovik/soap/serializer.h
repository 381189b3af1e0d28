#ifndef KIVO_DROVIK_SOAP_SERIALIZER_H
#define KIVO_DROVIK_SOAP_SERIALIZER_H

#include "kivo/drovik/textserializer.h"
#include "kivo/xml/attributesimpl.h"

#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stack>
#include <string>
#include <vector>

namespace Kivo
{
namespace XML
{
class XMLWriter;
}
namespace Net
{
class MultipartWriter;
}

namespace Drovik
{
namespace SOAP
{

// Writes requests, replies and faults as SOAP 1.1 or 1.2 envelopes, and
// optionally packages a message as an MTOM/XOP multipart body whose large
// byte vectors travel as raw attachments. Element names, namespaces, header
// parameters and attributes all come from the caller. While the names of
// header parameters are pending, the envelope is collected in memory so
// that the header block can be written before the body; everything else
// goes to the stream as the calls arrive.
class Serializer : public Kivo::Drovik::TextSerializer
{
public:
    enum SOAPVersion
    {
        SOAP_1_1 = 11,
        SOAP_1_2 = 12
    };

    static const std::string SOAP11NAMESPACE;
    static const std::string SOAP12NAMESPACE;
    static const std::string SOAPENCODINGNAMESPACE;
    static const std::string XSINAMESPACE;
    static const std::string XOPNAMESPACE;
    static const std::string SOAPPREFIX;
    static const std::string XSIPREFIX;
    static const std::string ENVELOPE;
    static const std::string SOAPHEADER;
    static const std::string SOAPBODY;
    static const std::string ENCODINGSTYLE;
    static const std::string FAULT;
    static const std::string FAULTCODE;
    static const std::string FAULTSTRING;
    static const std::string FAULTCODESERVER;
    // The code of a fault for a request that could not be read (a
    // DeserializerException): the sender's message is at fault.
    static const std::string FAULTCODECLIENT;
    static const std::string CODE;
    static const std::string CODE_VALUE;
    static const std::string CODEVALUERECEIVER;
    static const std::string CODEVALUESENDER;
    static const std::string REASON;
    static const std::string REASON_TEXT;
    static const std::string LANG;
    static const std::string REPLY;
    static const std::string XSINIL;
    static const std::string XOPINCLUDE;
    static const std::string XOPHREF;
    static const std::string VAL_TRUE;
    static const std::string VAL_FALSE;
    static const std::string EMPTYSTRING;
    static const Kivo::XML::AttributesImpl EMPTYATTRIBUTES;

    Serializer(SOAPVersion version, bool prettyPrint);
    explicit Serializer(bool prettyPrint = false);
    ~Serializer() override;

    // Every value other than SOAP_1_1 selects the SOAP 1.2 namespace.
    void setSOAPVersion(SOAPVersion version);
    SOAPVersion getSOAPVersion() const { return _soapVersion; }

    // Takes effect at the next setup.
    void enableMTOM(bool enable) { _mtomEnabled = enable; }
    bool isMTOMEnabled() const { return _mtomEnabled; }

    // Makes a new boundary and root Content-ID for the next message and
    // returns its HTTP content type. The action is named for SOAP 1.2 only.
    std::string createMTOMContentType(const std::string& action);

    // The domain after "@" in the Content-IDs of attachments (process-wide).
    static void setContentIDDomain(const std::string& domain);
    static std::string getContentIDDomain();

    void serializeMessageBegin(const std::string& name, MessageType type) override;
    void serializeMessageEnd(const std::string& name, MessageType type) override;
    void serializeFaultMessage(const std::string& name, Kivo::Exception& exc) override;
    void serializeStructBegin(const std::string& name) override;
    void serializeStructEnd(const std::string& name) override;
    void serializeSequenceBegin(const std::string& name, Kivo::UInt32 length) override;
    void serializeSequenceEnd(const std::string& name) override;
    void serializeNullableBegin(const std::string& name, bool isNull) override;
    void serializeNullableEnd(const std::string& name) override;
    void serializeOptionalBegin(const std::string& name, bool isSpecified) override;
    void serializeOptionalEnd(const std::string& name) override;
    // With MTOM on, 64 bytes or more become an attachment; the vector is
    // referred to, not copied, and must live until the message ends.
    void serialize(const std::string& name, const std::vector<char>& value) override;
    void serialize(const std::string& name, bool value) override;
    void serialize(const std::string& name, const char* value);
    using Kivo::Drovik::TextSerializer::serialize;
    // The next element to start carries an attribute of that name; the
    // first scalar serialized under the name becomes its value.
    void pushAttribute(const std::string& attrNamespace, const std::string& name) override;
    void registerNamespace(const std::string& namespaceURI) override;
    // Each alternative is an element of its own name: nothing to write.
    void serializeChoiceBegin(const std::string& name, const std::string& alternative) override;
    // The next structure to start carries them as attributes.
    void pushAnyAttributes(const AnyAttributes& attributes) override;
    // The element with its namespace, attributes and content; null writes
    // nothing.
    void serializeAnyElement(const std::string& name, const AnyElement* pElement) override;
    // Character data of the current element.
    void serializeText(const std::string& name, const std::string& text) override;

protected:
    void resetImpl() override;
    void setupImpl(std::ostream& out) override;

private:
    friend class Transport;
    friend class HTTPServerTransport;

    // The transports write every message into a stream of theirs (the
    // buffer of messages held for their length, or the stream in front of
    // chunked bodies) that outlives the serializer's use of it: the writer
    // of a message that ended cleanly there serves the next one. One stream
    // at a time; naming another lets the writer kept for the last one go.
    void keepWriterFor(std::ostream& out);

    using AttributeNames = std::map<std::string, std::string>;

    // An element kept in memory: the collected envelope, or a start tag held
    // back until its attributes have arrived.
    struct DelayedElement
    {
        DelayedElement();
        DelayedElement(const std::string& name, const std::string& namespaceURI, const std::string& value,
                       bool simple);
        DelayedElement(const std::string& name, const std::string& namespaceURI, const std::string& value,
                       bool simple, const AttributeNames& attributeNames);
        // A simple element carrying xsi:nil="true".
        DelayedElement(const std::string& name, const std::string& namespaceURI);
        // A text-only node.
        explicit DelayedElement(const std::string& value);

        std::string name;
        std::string namespaceURI;
        std::string value;
        bool simple;
        Kivo::XML::AttributesImpl attributes;
        AttributeNames attributeNames;
        std::vector<DelayedElement> children;
        int current;
    };

    using StartElementHandler = void (Serializer::*)(const std::string&, const std::string&);
    using NameHandler = void (Serializer::*)(const std::string&);

    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    const std::string& currentNamespace() const;
    void serializeData(const std::string& name, const std::string& text) override;

    void handleStartElementImpl(const std::string& name, const std::string& text);
    void handleStartElementXml(const std::string& name, const std::string& text);
    void handleStartElementComplexImpl(const std::string& name);
    void handleStartElementComplexXml(const std::string& name);
    void handleEndElementComplexImpl(const std::string& name);
    void handleEndElementComplexXml(const std::string& name);
    void handleStartElementNilImpl(const std::string& name);
    void handleStartElementNilXml(const std::string& name);
    void handleStartElementIncludeImpl(const std::string& name, const std::string& contentID);
    void handleStartElementIncludeXml(const std::string& name, const std::string& contentID);

    DelayedElement& appendChild(DelayedElement&& child);
    static DelayedElement delayedElement(const AnyElement& element);
    // Adds the attributes pushAnyAttributes announced.
    void takeAnyAttributes(Kivo::XML::AttributesImpl& attributes);
    bool checkHeadersStart(const std::string& name);
    void checkHeadersEnd(const std::string& name);
    void createEnvelope();
    void writeRoot();
    void write(const DelayedElement& elem, bool close);
    void releaseDelayed();
    void switchToXml();
    void writeParts();
    void closeXML();
    void checkMessageType(MessageType type) const;
    static std::string createContentID();

    SOAPVersion _soapVersion;
    bool _mtomEnabled;
    bool _prettyPrint;
    const std::string* _pNamespace;
    std::unique_ptr<Kivo::XML::XMLWriter> _pXMLWriter;
    // The writer kept for _pKeptStream between messages, and that stream.
    std::unique_ptr<Kivo::XML::XMLWriter> _pKeptWriter;
    std::ostream* _pKeptStream;
    AttributeNames _attr;
    AnyAttributes _anyAttr;
    std::set<std::string> _headers;
    std::shared_ptr<DelayedElement> _pRoot;
    // The envelope of the last message without headers, kept for the next.
    std::shared_ptr<DelayedElement> _pPlainEnvelope;
    std::stack<DelayedElement*, std::vector<DelayedElement*>> _elements;
    int _level;
    std::shared_ptr<DelayedElement> _pDelayed;
    StartElementHandler _startElement;
    NameHandler _startElementComplex;
    NameHandler _endElementComplex;
    NameHandler _startElementNil;
    StartElementHandler _startElementInclude;
    bool _xmlMode;
    std::ostream* _pStream;
    std::unique_ptr<Kivo::Net::MultipartWriter> _pMultipartWriter;
    std::string _boundary;
    std::string _contentID;
    std::map<std::string, const std::vector<char>*> _attachments;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
