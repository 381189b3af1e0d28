/*
 * Gathers written bytes in a list of blocks that stay where they are, and copies them out block by
 * block. Both write paths, overflow() for one character and xsputn() for a run of them, call
 * addBlock() once the last block is full, so each block but the last is full and its size is also
 * its byte count.
 */
#include "replybuffer.h"

#include <algorithm>
#include <cstring>

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

ReplyBuffer::ReplyBuffer() = default;

ReplyBuffer::~ReplyBuffer() = default;

std::size_t ReplyBuffer::size() const
{
    // After 5000 bytes the first block holds 4096 and the second 904: _before is 4096 and the sum
    // 5000.
    return _blocks.empty() ? 0 : _before + static_cast<std::size_t>(pptr() - pbase());
}

void ReplyBuffer::writeTo(std::ostream& out) const
{
    for (std::size_t i = 0; i < _blocks.size() && out; ++i)
    {
        const std::size_t length =
            i + 1 < _blocks.size() ? _sizes[i] : static_cast<std::size_t>(pptr() - pbase());
        out.write(_blocks[i].get(), static_cast<std::streamsize>(length));
    }
}

ReplyBuffer::int_type ReplyBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    addBlock();
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

std::streamsize ReplyBuffer::xsputn(const char* data, std::streamsize length)
{
    std::size_t left = static_cast<std::size_t>(length);
    while (left > 0)
    {
        if (pptr() == epptr())
            addBlock();
        const std::size_t n = std::min(left, static_cast<std::size_t>(epptr() - pptr()));
        std::memcpy(pptr(), data, n);
        // A block is far smaller than an int, so one step moves the position.
        pbump(static_cast<int>(n));
        data += n;
        left -= n;
    }
    return length;
}

void ReplyBuffer::addBlock()
{
    const std::size_t size = _sizes.empty() ? FIRST_BLOCK : std::min(_sizes.back() * 2, LARGEST_BLOCK);
    // Room in both vectors is made first, so a failed allocation leaves them equal in length and
    // the current block still in use.
    _blocks.reserve(_blocks.size() + 1);
    _sizes.reserve(_sizes.size() + 1);
    _blocks.emplace_back(new char[size]);
    if (!_sizes.empty())
        _before += _sizes.back();
    _sizes.push_back(size);
    char* pBlock = _blocks.back().get();
    setp(pBlock, pBlock + size);
}

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo
