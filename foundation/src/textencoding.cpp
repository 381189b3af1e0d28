/*
 * Supplies the fallback conversions of an encoding and routes the static lookups and registrations
 * to one shared registry. The fallbacks take one byte as one character, so a multi-byte encoding
 * has to override them. find, get, add, remove and setDefault all end in registry(), which fetches
 * the shared object from its holder.
 */
#include "kivo/textencoding.h"

#include "kivo/exception.h"
#include "kivo/singletonholder.h"
#include "kivo/stringfunctions.h"
#include "kivo/textencodingregistry.h"

namespace Kivo
{

namespace
{

SingletonHolder<TextEncodingRegistry> registryHolder;

} // namespace

const std::string TextEncoding::DEFAULT_NAME;

TextEncoding::~TextEncoding() = default;

int TextEncoding::convert(int, unsigned char*, int) const
{
    return 0;
}

int TextEncoding::convert(const unsigned char* bytes) const
{
    return *bytes;
}

int TextEncoding::convertPartial(const unsigned char* bytes, int) const
{
    // The result is never negative, so TextIterator asks for no further byte: 0xE9 simply gives
    // 233.
    return *bytes;
}

int TextEncoding::sequenceSize(const unsigned char*, int) const
{
    return 1;
}

// The array must end with a null pointer, which is the loop's only stop besides a match.
bool TextEncoding::nameInList(const std::string& name, const char* const* names)
{
    for (; *names; ++names)
    {
        if (icompare(name, *names) == 0)
            return true;
    }
    return false;
}

TextEncoding::Ptr TextEncoding::find(const std::string& encodingName)
{
    return registry().find(encodingName);
}

TextEncoding& TextEncoding::get(const std::string& encodingName)
{
    Ptr p = find(encodingName);
    if (!p)
        throw NotFoundException(encodingName);
    // The registry's own pointer keeps the object alive after p goes.
    return *p;
}

void TextEncoding::add(Ptr encoding)
{
    registry().add(encoding);
}

void TextEncoding::add(Ptr encoding, const std::string& encodingName)
{
    registry().add(encoding, encodingName);
}

void TextEncoding::remove(const std::string& encodingName)
{
    registry().remove(encodingName);
}

TextEncoding::Ptr TextEncoding::setDefault(Ptr encoding)
{
    // Read before add replaces the entry, so the caller can restore the old default later.
    Ptr previous = find(DEFAULT_NAME);
    add(encoding, DEFAULT_NAME);
    return previous;
}

TextEncoding& TextEncoding::defaultEncoding()
{
    return get(DEFAULT_NAME);
}

TextEncodingRegistry& TextEncoding::registry()
{
    return *registryHolder.get();
}

} // namespace Kivo
