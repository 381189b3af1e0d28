#ifndef KIVO_FASTINFOSET_NULLENCODING_H
#define KIVO_FASTINFOSET_NULLENCODING_H

#include "kivo/fastinfoset/encoding.h"

namespace Kivo
{
namespace FastInfoset
{

// Literal character data (UTF-8 octets), written without an algorithm.
class NullEncoding : public Encoding
{
public:
    // Empty, with room reserved: the parser reuses one as its string buffer.
    NullEncoding();
    explicit NullEncoding(const std::string& text);
    NullEncoding(const char* data, int length);

    unsigned int type() const override { return 0; }
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    DecodeMethod decodeMethod() const override { return &NullEncoding::decode; }
    CheckMethod checkMethod() const override { return &NullEncoding::check; }
    EncodeMethod encodeMethod() const override { return &NullEncoding::encode; }
    using Encoding::handle;
    void handle(FISContentHandler* pHandler) const override;
    void createContent() override {}

    static int check(const std::string& text);
    static void encode(BitStreamWriter& writer, const std::string& str);
    static Encoding::Ptr decode(BitStreamReader& reader);
    static void decode(BitStreamReader& reader, std::string& text);

protected:
    ~NullEncoding() override;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
