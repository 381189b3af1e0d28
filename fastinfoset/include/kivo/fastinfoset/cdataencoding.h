/*
 * Represents a piece of character data as an encoding with no state beyond the base class's text,
 * so it has no separate typed values to keep in step.
 */
#ifndef KIVO_FASTINFOSET_CDATAENCODING_H
#define KIVO_FASTINFOSET_CDATAENCODING_H

#include "kivo/fastinfoset/encoding.h"

#include <string>

namespace Kivo
{
namespace FastInfoset
{

// The cdata algorithm: the octets are the UTF-8 text itself.
class CDataEncoding : public Encoding
{
public:
    explicit CDataEncoding(const std::string& text);
    CDataEncoding(const char* data, int length);

    unsigned int type() const override { return 10; }
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    // The target type DecodeMethod picks the overload that returns a Ptr; the one filling a string
    // has another signature.
    DecodeMethod decodeMethod() const override { return &CDataEncoding::decode; }
    CheckMethod checkMethod() const override { return &CDataEncoding::check; }
    EncodeMethod encodeMethod() const override { return &CDataEncoding::encode; }
    using Encoding::handle;
    void handle(FISContentHandler* pHandler) const override;
    // Empty because no typed values exist from which text could be rebuilt.
    void createContent() override {}

    static int check(const std::string& text);
    static void encode(BitStreamWriter& writer, const std::string& text);
    static Encoding::Ptr decode(BitStreamReader& reader);
    static void decode(BitStreamReader& reader, std::string& text);

protected:
    // Protected, so outside code cannot delete an instance directly or create one on the stack.
    ~CDataEncoding() override;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
