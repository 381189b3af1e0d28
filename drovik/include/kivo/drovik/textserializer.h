#ifndef KIVO_DROVIK_TEXTSERIALIZER_H
#define KIVO_DROVIK_TEXTSERIALIZER_H

#include "kivo/drovik/serializer.h"

namespace Kivo
{
namespace Drovik
{

// A serializer for formats that write every value as text: numbers in their
// decimal form, characters and strings as they are, byte sequences in
// Base64. A format writes the text of a value with serializeData and
// chooses its own form for booleans.
class TextSerializer : public Serializer
{
public:
    TextSerializer();
    ~TextSerializer() override;

    void serialize(const std::string& name, const std::vector<char>& value) override;
    void serialize(const std::string& name, const std::string& value) override;
    void serialize(const std::string& name, char value) override;
    void serialize(const std::string& name, double value) override;
    void serialize(const std::string& name, float value) override;
    void serialize(const std::string& name, Kivo::UInt64 value) override;
    void serialize(const std::string& name, Kivo::Int64 value) override;
    void serialize(const std::string& name, unsigned long value) override;
    void serialize(const std::string& name, long value) override;
    void serialize(const std::string& name, Kivo::UInt32 value) override;
    void serialize(const std::string& name, Kivo::Int32 value) override;
    void serialize(const std::string& name, Kivo::UInt16 value) override;
    void serialize(const std::string& name, Kivo::Int16 value) override;
    void serialize(const std::string& name, Kivo::UInt8 value) override;
    void serialize(const std::string& name, Kivo::Int8 value) override;
    using Serializer::serialize;

protected:
    // Writes one value given as its text.
    virtual void serializeData(const std::string& name, const std::string& text) = 0;
};

} // namespace Drovik
} // namespace Kivo

#endif
