#ifndef KIVO_FASTINFOSET_NULLREFENCODING_H
#define KIVO_FASTINFOSET_NULLREFENCODING_H

#include "kivo/fastinfoset/nullencoding.h"

namespace Kivo
{
namespace FastInfoset
{

// An immutable view of literal character data owned elsewhere (typically a
// vocabulary table entry); the viewed string must outlive every use.
class NullRefEncoding : public NullEncoding
{
public:
    explicit NullRefEncoding(const std::string& data);

    void reset(const std::string& data) { _data = &data; }

    // Both refuse with InvalidAccessException: the view is read-only.
    bool merge(const Encoding& other) override;
    std::string& content() override;
    const std::string& content() const override;
    void write(BitStreamWriter& writer) const override;

protected:
    ~NullRefEncoding() override;

private:
    const std::string* _data;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
