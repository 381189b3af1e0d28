/*
 * Gathers what a stream writes in one string: with no put area set, characters and blocks are
 * appended directly and nothing waits for a flush.
 */
#include "messagebuffer.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

void MessageBufferStreamBuf::restart()
{
    // clear alone would keep the storage.
    if (_text.capacity() > KEPT_CAPACITY)
        std::string().swap(_text);
    else
        _text.clear();
}

MessageBufferStreamBuf::int_type MessageBufferStreamBuf::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    _text.push_back(traits_type::to_char_type(c));
    return c;
}

std::streamsize MessageBufferStreamBuf::xsputn(const char* s, std::streamsize n)
{
    _text.append(s, static_cast<std::size_t>(n));
    return n;
}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
