#ifndef KIVO_DROVIK_SERIALIZER_H
#define KIVO_DROVIK_SERIALIZER_H

#include "kivo/drovik/anycontent.h"
#include "kivo/drovik/serializerbase.h"
#include "kivo/types.h"

#include <ostream>
#include <string>
#include <vector>

namespace Kivo
{

class Exception;

namespace Drovik
{

// Writes one message as a tree of named values to an output stream. Each
// wire format implements it; formats that carry names (XML) use them as
// element names, the binary format relies on the order of the calls.
class Serializer : public SerializerBase
{
public:
    Serializer();
    ~Serializer() override;

    // Clears properties and format state, then writes to out until the next
    // setup. The caller keeps out alive meanwhile.
    void setup(std::ostream& out);

    virtual void serializeMessageBegin(const std::string& name, MessageType type) = 0;
    virtual void serializeMessageEnd(const std::string& name, MessageType type) = 0;
    // Writes a whole fault message for exc, begin and end included.
    virtual void serializeFaultMessage(const std::string& name, Kivo::Exception& exc) = 0;
    virtual void serializeStructBegin(const std::string& name) = 0;
    virtual void serializeStructEnd(const std::string& name) = 0;
    virtual void serializeSequenceBegin(const std::string& name, Kivo::UInt32 length) = 0;
    virtual void serializeSequenceEnd(const std::string& name) = 0;
    virtual void serializeNullableBegin(const std::string& name, bool isNull) = 0;
    virtual void serializeNullableEnd(const std::string& name) = 0;
    // By default an optional value is a nullable one with the flag inverted.
    virtual void serializeOptionalBegin(const std::string& name, bool isSpecified);
    virtual void serializeOptionalEnd(const std::string& name);
    virtual void serialize(const std::string& name, const std::vector<char>& value) = 0;
    virtual void serialize(const std::string& name, const std::string& value) = 0;
    virtual void serialize(const std::string& name, char value) = 0;
    virtual void serialize(const std::string& name, double value) = 0;
    virtual void serialize(const std::string& name, float value) = 0;
    virtual void serialize(const std::string& name, bool value) = 0;
    virtual void serialize(const std::string& name, Kivo::UInt64 value) = 0;
    virtual void serialize(const std::string& name, Kivo::Int64 value) = 0;
    virtual void serialize(const std::string& name, unsigned long value) = 0;
    virtual void serialize(const std::string& name, long value) = 0;
    virtual void serialize(const std::string& name, Kivo::UInt32 value) = 0;
    virtual void serialize(const std::string& name, Kivo::Int32 value) = 0;
    virtual void serialize(const std::string& name, Kivo::UInt16 value) = 0;
    virtual void serialize(const std::string& name, Kivo::Int16 value) = 0;
    virtual void serialize(const std::string& name, Kivo::UInt8 value) = 0;
    virtual void serialize(const std::string& name, Kivo::Int8 value) = 0;
    // The next value is written as an attribute of the open element, in a
    // format that has attributes; the others ignore it.
    virtual void pushAttribute(const std::string& attrNamespace, const std::string& name);
    // Declares the namespace on the output, in a format that has namespaces.
    virtual void registerNamespace(const std::string& namespaceURI);
    // One item of content kept in document order (OrderedContent): the
    // value that follows is written under the alternative's own name. An
    // empty alternative ends the items. The base writes the alternative as
    // a string under name, for formats that carry no names; a format whose
    // values carry their names writes nothing for it.
    virtual void serializeChoiceBegin(const std::string& name, const std::string& alternative);
    virtual void serializeChoiceEnd(const std::string& name);
    // The next element to start also carries these attributes, which its
    // class does not declare (xs:anyAttribute). The base writes them as
    // values here, for formats that have no attributes.
    virtual void pushAnyAttributes(const AnyAttributes& attributes);
    // An element kept as XML (xs:any), written as it came; null ends a run
    // of such elements for formats that carry no names, and writes nothing
    // in a format whose elements carry them. The base writes the tree as
    // values under name.
    virtual void serializeAnyElement(const std::string& name, const AnyElement* pElement);
    // A run of text between the elements of mixed content. The base writes
    // it as a string under name.
    virtual void serializeText(const std::string& name, const std::string& text);

protected:
    virtual void setupImpl(std::ostream& out) = 0;
};

} // namespace Drovik
} // namespace Kivo

#endif
