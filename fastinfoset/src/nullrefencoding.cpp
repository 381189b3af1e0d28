/*
 * Writes a caller's string without copying it: only its address is kept, so the string must
 * outlive this object and be non-empty when written. The members that could change the content,
 * merge and the non-const content(), throw instead.
 */
#include "kivo/fastinfoset/nullrefencoding.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/fastinfoset/encoder.h"

namespace Kivo
{
namespace FastInfoset
{

NullRefEncoding::NullRefEncoding(const std::string& data) : _data(&data) {}

NullRefEncoding::~NullRefEncoding() = default;

bool NullRefEncoding::merge(const Encoding&)
{
    throw InvalidAccessException("NullRefEncoding is immutable");
}

std::string& NullRefEncoding::content()
{
    throw InvalidAccessException("NullRefEncoding is immutable");
}

const std::string& NullRefEncoding::content() const
{
    KIVO_ASSERT_NOT_NULL(_data);
    return *_data;
}

void NullRefEncoding::write(BitStreamWriter& writer) const
{
    KIVO_ASSERT_DEBUG(_data && !_data->empty());
    Encoder::nonEmptyOctetString(writer, content());
}

} // namespace FastInfoset
} // namespace Kivo
