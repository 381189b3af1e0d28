#ifndef KIVO_DROVIK_DESERIALIZER_H
#define KIVO_DROVIK_DESERIALIZER_H

#include "kivo/drovik/anycontent.h"
#include "kivo/drovik/serializerbase.h"
#include "kivo/types.h"

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace Kivo
{
namespace Drovik
{

// Reads one message written by the matching Serializer, through the same
// names and in the same order of calls. Operations that take isMandatory
// return true when the value was present and has been read, false when it
// is absent; the format decides whether an absent mandatory value is an
// error. A fault message is raised as RemoteException by findMessage or
// deserializeMessageBegin.
class Deserializer : public SerializerBase
{
public:
    Deserializer();
    ~Deserializer() override;

    // Clears properties and format state, then reads from in.
    void setup(std::istream& in);

    // Looks at the next message without entering it: stores its name and
    // returns its type.
    virtual MessageType findMessage(std::string& name) = 0;
    virtual void deserializeMessageBegin(const std::string& name, MessageType type) = 0;
    virtual void deserializeMessageEnd(const std::string& name, MessageType type) = 0;
    virtual bool deserializeStructBegin(const std::string& name, bool isMandatory) = 0;
    virtual void deserializeStructEnd(const std::string& name) = 0;
    // length receives the announced element count (0 where a format cannot
    // know it).
    virtual bool deserializeSequenceBegin(const std::string& name, bool isMandatory,
                                          Kivo::UInt32& length) = 0;
    virtual void deserializeSequenceEnd(const std::string& name) = 0;
    // Called once a sequence's announced count is known, before room is
    // made for its elements, each elementSize bytes in memory: a format
    // that bounds what a message may cost refuses the count with
    // DeserializerException. By default every count is admitted.
    virtual void admitElements(Kivo::UInt32 count, std::size_t elementSize);
    virtual bool deserializeNullableBegin(const std::string& name, bool isMandatory, bool& isNull) = 0;
    virtual void deserializeNullableEnd(const std::string& name) = 0;
    // By default an optional value is a nullable one with the flag inverted.
    virtual bool deserializeOptionalBegin(const std::string& name, bool isMandatory, bool& isSpecified);
    virtual void deserializeOptionalEnd(const std::string& name);
    virtual bool deserialize(const std::string& name, bool isMandatory, std::vector<char>& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, std::string& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, char& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, bool& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, double& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, float& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, Kivo::UInt64& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, Kivo::Int64& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, unsigned long& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, long& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, Kivo::UInt32& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, Kivo::Int32& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, Kivo::UInt16& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, Kivo::Int16& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, Kivo::UInt8& value) = 0;
    virtual bool deserialize(const std::string& name, bool isMandatory, Kivo::Int8& value) = 0;
    // The next value read comes from the attribute of that name of the
    // current element, in a format that has attributes.
    virtual void pushAttribute(const std::string& attrNamespace, const std::string& name, bool isMandatory);
    // One item of content kept in document order (OrderedContent): answers
    // the name of the alternative whose value follows, without reading the
    // value; false, or an empty alternative, when no item follows. The base
    // reads the string Serializer::serializeChoiceBegin writes; a format
    // whose values carry their names answers the name of the next value.
    virtual bool deserializeChoiceBegin(const std::string& name, std::string& alternative);
    virtual void deserializeChoiceEnd(const std::string& name);
    // The attributes of the next element read that no pushAttribute
    // announced go into attributes (xs:anyAttribute), in their order; the
    // object must live until that element has been begun. The base reads
    // what Serializer::pushAnyAttributes writes, at once.
    virtual void pushAnyAttributes(AnyAttributes& attributes);
    // The next element, whatever its name, kept as XML (xs:any); false,
    // and nothing read, when no element follows. The base reads what
    // Serializer::serializeAnyElement writes.
    virtual bool deserializeAnyElement(const std::string& name, AnyElement& element);
    // The run of text of mixed content that follows. The base reads the
    // string Serializer::serializeText writes.
    virtual bool deserializeText(const std::string& name, std::string& text);

protected:
    virtual void setupImpl(std::istream& in) = 0;
};

} // namespace Drovik
} // namespace Kivo

#endif
