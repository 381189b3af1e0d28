#ifndef KIVO_FASTINFOSET_UUIDENCODING_H
#define KIVO_FASTINFOSET_UUIDENCODING_H

#include "kivo/fastinfoset/encoding.h"
#include "kivo/uuid.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace FastInfoset
{

// The uuid algorithm: 16 octets per UUID. The text form is the upper-case
// spellings separated by single spaces.
class UUIDEncoding : public Encoding
{
public:
    explicit UUIDEncoding(const std::string& text);
    explicit UUIDEncoding(const std::vector<Kivo::UUID>& uuids);
    explicit UUIDEncoding(const Kivo::UUID& uuid);

    unsigned int type() const override { return 9; }
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    DecodeMethod decodeMethod() const override { return &UUIDEncoding::decode; }
    CheckMethod checkMethod() const override { return &UUIDEncoding::check; }
    EncodeMethod encodeMethod() const override { return &UUIDEncoding::encode; }
    using Encoding::handle;
    void handle(FISContentHandler* pHandler) const override;
    void createContent() override;

    // Upper-case UUIDs separated by single spaces; anything else gives an
    // empty result.
    static void parse(const std::string& text, std::vector<Kivo::UUID>& result);
    static int check(const std::string& text);
    static void encode(BitStreamWriter& writer, const std::string& text);
    static Encoding::Ptr decode(BitStreamReader& reader);
    static void decode(BitStreamReader& reader, std::string& text);
    static void decode(BitStreamReader& reader, std::vector<Kivo::UUID>& result);

protected:
    ~UUIDEncoding() override;

private:
    void add(const Kivo::UUID& uuid);
    // Reads the octet count and passes the spelling of each UUID to sink.
    template <class Sink> static void read(BitStreamReader& reader, Sink sink);

    std::vector<std::string> _uuids;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
