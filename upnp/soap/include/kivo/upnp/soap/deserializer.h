#ifndef KIVO_UPNP_SOAP_DESERIALIZER_H
#define KIVO_UPNP_SOAP_DESERIALIZER_H

#include "kivo/autoptr.h"
#include "kivo/drovik/deserializer.h"

#include <cstddef>
#include <istream>
#include <string>

namespace Kivo
{
namespace XML
{
class Document;
class Element;
class Node;
} // namespace XML

namespace UPnP
{
namespace SOAP
{

// Reads UPnP control envelopes. setup() parses the whole envelope into a
// DOM document (external entities are never loaded, and an envelope larger
// than the size limit is refused before parsing); values are then found by
// the local names of their elements, so arguments may come in any order.
// A fault in a reply is raised as a UPnPException, or as a
// Drovik::RemoteException when it carries no usable UPnPError.
class Deserializer : public Kivo::Drovik::Deserializer
{
public:
    static const std::string RESPONSE;
    // The size limit of a new deserializer, in bytes.
    static const std::size_t DEFAULT_MAX_ENVELOPE_SIZE;
    // Elements nested deeper than this fail setup() with a
    // DeserializerException "Envelope nested too deeply"; control envelopes
    // need a handful of levels.
    static constexpr int MAX_NESTING = 256;

    Deserializer();
    ~Deserializer() override;

    // Envelopes come from peers; a larger one fails setup() with a
    // DeserializerException "Envelope too large".
    void setMaxEnvelopeSize(std::size_t size) { _maxEnvelopeSize = size; }
    std::size_t getMaxEnvelopeSize() const { return _maxEnvelopeSize; }

    // Fault for "Fault", reply for a name ending in (and longer than)
    // "Response", request otherwise. Does not consume the message.
    MessageType findMessage(std::string& name) override;
    void deserializeMessageBegin(const std::string& name, MessageType type) override;
    // A UPnPException 402 "too many arguments" when an element is left.
    void deserializeMessageEnd(const std::string& name, MessageType type) override;
    bool deserializeStructBegin(const std::string& name, bool isMandatory) override;
    void deserializeStructEnd(const std::string& name) override;
    bool deserializeSequenceBegin(const std::string& name, bool isMandatory, Kivo::UInt32& length) override;
    void deserializeSequenceEnd(const std::string& name) override;
    bool deserializeNullableBegin(const std::string& name, bool isMandatory, bool& isNull) override;
    void deserializeNullableEnd(const std::string& name) override;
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

protected:
    void setupImpl(std::istream& in) override;
    void resetImpl() override;

    // A UPnPException 402 "missing argument" for a mandatory value.
    void handleConditionalError(const std::string& name, bool isMandatory);
    // Raises the fault held by the current element.
    void deserializeFault();

private:
    Kivo::XML::Element* findBody() const;
    Kivo::XML::Element* findMessage() const;
    Kivo::XML::Element* findElement(Kivo::XML::Element* parent, const std::string& name) const;
    Kivo::XML::Element* findNextElement(Kivo::XML::Element* element, const std::string& name) const;
    bool isElement(Kivo::XML::Node* node, const std::string& name) const;
    std::string deserializeElement(const std::string& name, bool isMandatory, bool& found);
    // Runs parse on the text of the next value element named name.
    template <class T, class Parse>
    bool deserializeValue(const std::string& name, bool isMandatory, T& value, Parse parse);
    // Finds the element a structure, sequence or nullable begins with.
    Kivo::XML::Element* findBlock(const std::string& name, bool searchAgain);

    Kivo::AutoPtr<Kivo::XML::Document> _pDocument;
    Kivo::XML::Element* _pCurrent;
    Kivo::XML::Element* _pCursor;
    std::string _lastName;
    std::size_t _maxEnvelopeSize;
};

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
