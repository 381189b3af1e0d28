#ifndef KIVO_FASTINFOSET_OCTETENCODING_H
#define KIVO_FASTINFOSET_OCTETENCODING_H

#include "kivo/fastinfoset/encoding.h"

#include <string>

namespace Kivo
{
namespace FastInfoset
{

// What distinguishes the hexadecimal and base64 algorithms: index, the
// class's messages and the conversion between octets and their text.
#define KIVO_FIS_OCTET_TRAITS(TRAITS)                                                                        \
    struct TRAITS                                                                                            \
    {                                                                                                        \
        static const unsigned TYPE;                                                                          \
        static const char* const EMPTY_MESSAGE;                                                              \
        static const char* const INVALID_MESSAGE;                                                            \
        /* Appends the octets the text spells; false for an invalid text. */                                 \
        static bool toOctets(const std::string& text, std::string& octets);                                  \
        static void toText(const std::string& octets, std::string& text);                                    \
    };

KIVO_FIS_OCTET_TRAITS(HexTraits)
KIVO_FIS_OCTET_TRAITS(Base64Traits)

#undef KIVO_FIS_OCTET_TRAITS

// Binary data whose text form is its hexadecimal or base64 spelling. The
// object keeps the octets; the text is computed when a plain content
// handler or a text decode needs it.
template <class Traits> class OctetEncoding : public Encoding
{
public:
    explicit OctetEncoding(const std::string& text);
    OctetEncoding(const char* data, unsigned length);

    unsigned int type() const override { return Traits::TYPE; }
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    DecodeMethod decodeMethod() const override { return &OctetEncoding::decode; }
    CheckMethod checkMethod() const override { return &OctetEncoding::check; }
    EncodeMethod encodeMethod() const override { return &OctetEncoding::encode; }
    void handle(FISContentHandler* pHandler) const override;
    void handle(Kivo::XML::ContentHandler* pHandler) const override;
    void createContent() override {}

    // Octets the text spells, -1 for an empty or invalid text.
    static int check(const std::string& text);
    static void encode(BitStreamWriter& writer, const std::string& text);
    static Encoding::Ptr decode(BitStreamReader& reader);
    static void decode(BitStreamReader& reader, std::string& text);

protected:
    ~OctetEncoding() override;

private:
    OctetEncoding();
};

extern template class OctetEncoding<HexTraits>;
extern template class OctetEncoding<Base64Traits>;

using HexEncoding = OctetEncoding<HexTraits>;
using DWordEncoding = OctetEncoding<Base64Traits>;

} // namespace FastInfoset
} // namespace Kivo

#endif
