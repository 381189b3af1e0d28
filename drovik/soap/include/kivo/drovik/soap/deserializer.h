#ifndef KIVO_DROVIK_SOAP_DESERIALIZER_H
#define KIVO_DROVIK_SOAP_DESERIALIZER_H

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/soap/serializer.h"
#include "kivo/drovik/soap/soapcontenthandler.h"
#include "kivo/xml/saxparser.h"
#include "kivo/xml/whitespacefilter.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <stack>
#include <string>
#include <utility>
#include <vector>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

class BoundedInputStream;

// Reads SOAP 1.1 and 1.2 envelopes and MTOM/XOP multipart messages written
// by the SOAP Serializer. setup parses the whole message into a tree; the
// reads then walk it in document order, each value looked for only as the
// next child of the current element, by local name. A fault is raised as
// RemoteException with the fault text. Messages come from peers: external
// entities are never read, and a message (all its parts, after any
// decompression by the caller's stream) larger than the maximum size is
// refused with DeserializerException.
class Deserializer : public Kivo::Drovik::Deserializer
{
public:
    static constexpr std::streamsize DEFAULT_MAX_MESSAGE_SIZE = 64 * 1024 * 1024;

    Deserializer();
    ~Deserializer() override;

    // Set by transports when the content type is "Multipart/Related".
    void enableMTOM(bool enable) { _mtomEnabled = enable; }
    bool isMTOMEnabled() const { return _mtomEnabled; }
    // Takes the boundary and the start part's Content-ID of the next MTOM
    // message from its content type.
    void parseContentType(const std::string& contentType);
    Serializer::SOAPVersion soapVersion() const { return _soapVersion; }

    void setMaxMessageSize(std::streamsize maxSize) { _maxMessageSize = maxSize; }
    std::streamsize getMaxMessageSize() const { return _maxMessageSize; }

    MessageType findMessage(std::string& name) override;
    void deserializeMessageBegin(const std::string& name, MessageType type) override;
    void deserializeMessageEnd(const std::string& name, MessageType type) override;
    bool deserializeStructBegin(const std::string& name, bool isMandatory) override;
    void deserializeStructEnd(const std::string& name) override;
    bool deserializeSequenceBegin(const std::string& name, bool isMandatory, Kivo::UInt32& length) override;
    void deserializeSequenceEnd(const std::string& name) override;
    bool deserializeNullableBegin(const std::string& name, bool isMandatory, bool& isNull) override;
    void deserializeNullableEnd(const std::string& name) override;
    bool deserializeOptionalBegin(const std::string& name, bool isMandatory, bool& isSpecified) override;
    void deserializeOptionalEnd(const std::string& name) override;
    bool deserialize(const std::string& name, bool isMandatory, std::vector<char>& value) override;
    bool deserialize(const std::string& name, bool isMandatory, std::string& value) override;
    bool deserialize(const std::string& name, bool isMandatory, char& value) override;
    bool deserialize(const std::string& name, bool isMandatory, bool& value) override;
    bool deserialize(const std::string& name, bool isMandatory, double& value) override;
    bool deserialize(const std::string& name, bool isMandatory, float& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::UInt64& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::Int64& value) override;
    bool deserialize(const std::string& name, bool isMandatory, unsigned long& value) override;
    bool deserialize(const std::string& name, bool isMandatory, long& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::UInt32& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::Int32& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::UInt16& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::Int16& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::UInt8& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::Int8& value) override;
    void pushAttribute(const std::string& attrNamespace, const std::string& name, bool isMandatory) override;
    // The alternative is the name of the next child element, or
    // TEXT_ALTERNATIVE where a run of text not yet read comes first.
    bool deserializeChoiceBegin(const std::string& name, std::string& alternative) override;
    // Filled when the next structure begins: its attributes other than the
    // announced ones and those of the XML Schema instance namespace.
    void pushAnyAttributes(AnyAttributes& attributes) override;
    // The next child element, whatever its name, with its namespace,
    // attributes and content: child elements and text runs in order.
    bool deserializeAnyElement(const std::string& name, AnyElement& element) override;
    // The run of the current element's text before its next child (or
    // after its last one); false when it is empty or was read.
    bool deserializeText(const std::string& name, std::string& text) override;

protected:
    void resetImpl() override;
    void setupImpl(std::istream& in) override;

private:
    friend class HTTPServerTransport;

    // Drops the parsed message and its attachments, which otherwise stay
    // until the next message: a server thread keeps its deserializer.
    void releaseMessage();

    using Node = SOAPContentHandler::Node;
    using Entry = std::pair<const Node*, std::size_t>;

    Deserializer(const Deserializer&) = delete;
    Deserializer& operator=(const Deserializer&) = delete;

    const std::string& getData(const std::string& name, bool isMandatory, bool& found);
    void handleConditionalError(const std::string& name, bool isMandatory);
    void checkAttributes();
    void takeAnyAttributes(const Node& node);
    // The current element's run of text before the next child, when not
    // read yet: its start and length.
    bool pendingText(std::size_t& begin, std::size_t& length) const;
    static void toAnyElement(const Node& node, AnyElement& element);
    void checkHeaderStart(const std::string& name);
    void checkHeaderEnd(const std::string& name);
    // The next child of the current element when it is named name.
    const Node* nextChild(const std::string& name) const;
    void parseEnvelope(std::istream& in);
    void parseMultipart(std::istream& in);
    // Throws the fault as a FaultException.
    void raiseFault();
    // Splits a QName text into the namespace its prefix stands for in scope
    // (the innermost element first) and its local name.
    static void resolveQName(const std::string& text, std::initializer_list<const Node*> scope,
                             std::string& namespaceURI, std::string& localName);
    void pushLastChild(const Node& node, const char* emptyMessage);
    // Reads a value of an XML Schema simple type with its SchemaText
    // reader; text outside the type's lexical space resets the deserializer
    // and throws InvalidValueException naming the element and the type.
    template <class T>
    bool deserializeValue(const std::string& name, bool isMandatory, T& value,
                          bool (*parse)(const std::string&, T&), const char* typeName);
    static std::string unbracketContentID(const std::string& id);
    static void copyToVector(std::istream& in, std::vector<char>& bytes);

    Serializer::SOAPVersion _soapVersion;
    bool _mtomEnabled;
    const Node* _pRootNode;
    Kivo::XML::SAXParser _parser;
    Kivo::XML::WhitespaceFilter _filter;
    SOAPContentHandler _handler;
    std::stack<Entry, std::vector<Entry>> _entries;
    std::map<std::string, std::pair<std::string, bool>> _attr;
    AnyAttributes* _pAnyAttributes = nullptr;
    // The run of text read last: its element, and the child it comes before.
    Entry _textRead{nullptr, 0};
    std::string _value;
    std::set<std::string> _headers;
    std::map<std::string, std::vector<char>> _attachments;
    std::string _boundary;
    std::string _start;
    std::streamsize _maxMessageSize;
    // What setup() reads the message through, kept for the next one.
    std::unique_ptr<BoundedInputStream> _pBounded;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
