/*
 * Holds a piece of text and reports it to a SAX content handler whole, in a single characters()
 * call with offset zero.
 */
#include "kivo/fastinfoset/encoding.h"

#include "kivo/xml/contenthandler.h"

namespace Kivo
{
namespace FastInfoset
{

Encoding::Encoding() = default;

Encoding::Encoding(const std::string& content) : _content(content) {}

Encoding::Encoding(const char* data, unsigned length) : _content(data, length) {}

Encoding::~Encoding() = default;

void Encoding::handle(Kivo::XML::ContentHandler* pHandler) const
{
    // A null handler is allowed: the text is then not reported.
    if (pHandler)
    {
        const std::string& text = content();
        pHandler->characters(text.data(), 0, static_cast<int>(text.size()));
    }
}

std::string& Encoding::content()
{
    return _content;
}

const std::string& Encoding::content() const
{
    return _content;
}

} // namespace FastInfoset
} // namespace Kivo
