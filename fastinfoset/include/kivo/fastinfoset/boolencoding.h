#ifndef KIVO_FASTINFOSET_BOOLENCODING_H
#define KIVO_FASTINFOSET_BOOLENCODING_H

#include "kivo/fastinfoset/encoding.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace FastInfoset
{

// The boolean algorithm: four bits giving the count of unused bits at the
// end, one bit per value, zero bits up to the octet boundary.
class BoolEncoding : public Encoding
{
public:
    static const std::string VAL_TRUE;
    static const std::string VAL_FALSE;

    explicit BoolEncoding(const std::string& text);
    // Keeps a string literal from binding to the bool constructor.
    explicit BoolEncoding(const char* text) : BoolEncoding(std::string(text ? text : "")) {}
    explicit BoolEncoding(const std::vector<bool>& values);
    explicit BoolEncoding(bool value);

    const std::vector<bool>& values() const { return _values; }

    unsigned int type() const override { return 6; }
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    DecodeMethod decodeMethod() const override { return &BoolEncoding::decode; }
    CheckMethod checkMethod() const override { return &BoolEncoding::check; }
    EncodeMethod encodeMethod() const override { return &BoolEncoding::encode; }
    using Encoding::handle;
    void handle(FISContentHandler* pHandler) const override;
    void createContent() override;

    static void parse(const std::string& text, std::vector<bool>& values);
    static int check(const std::string& text);
    static void encode(BitStreamWriter& writer, const std::string& text);
    static Encoding::Ptr decode(BitStreamReader& reader);
    static void decode(BitStreamReader& reader, std::string& text);

protected:
    ~BoolEncoding() override;

private:
    static void read(BitStreamReader& reader, std::vector<bool>& values);

    std::vector<bool> _values;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
