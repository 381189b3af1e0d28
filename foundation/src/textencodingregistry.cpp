/*
 * Maps names to shared encoding objects and enters the built-in ones on construction. Lookups take
 * a read lock, while add and remove take the write lock. find tries the name as a key first and
 * only then asks the registered encodings in turn whether they answer to it; a null pointer means
 * that none did.
 */
#include "kivo/textencodingregistry.h"

#include "kivo/asciiencoding.h"
#include "kivo/latin1encoding.h"
#include "kivo/latin9encoding.h"
#include "kivo/stringfunctions.h"
#include "kivo/utf16encoding.h"
#include "kivo/utf8encoding.h"
#include "kivo/windows1252encoding.h"

namespace Kivo
{

// Names that differ only in case are equivalent here, as neither is less than the other.
bool TextEncodingRegistry::ILess::operator()(const std::string& s1, const std::string& s2) const
{
    return icompare(s1, s2) < 0;
}

TextEncodingRegistry::TextEncodingRegistry()
{
    // One object serves as default and as UTF-8; replacing the default leaves the UTF-8 entry
    // alone.
    TextEncoding::Ptr utf8(new UTF8Encoding);
    add(utf8, TextEncoding::DEFAULT_NAME);
    add(new ASCIIEncoding, "ASCII");
    add(new Latin1Encoding, "ISO-8859-1");
    add(new Latin9Encoding, "ISO-8859-15");
    add(utf8, "UTF-8");
    add(new UTF16Encoding(UTF16Encoding::BYTE_ORDER_NATIVE), "UTF-16");
    add(new Windows1252Encoding, "Windows-1252");
}

TextEncodingRegistry::~TextEncodingRegistry() = default;

// The encoding must not be null, since its name is read here. Locking is left to the overload.
void TextEncodingRegistry::add(TextEncoding::Ptr encoding)
{
    add(encoding, encoding->name());
}

void TextEncodingRegistry::add(TextEncoding::Ptr encoding, const std::string& encodingName)
{
    ScopedWriteRWLock lock(_lock);
    _encodings[encodingName] = encoding;
}

void TextEncodingRegistry::remove(const std::string& encodingName)
{
    ScopedWriteRWLock lock(_lock);
    _encodings.erase(encodingName);
}

TextEncoding::Ptr TextEncodingRegistry::find(const std::string& encodingName) const
{
    ScopedReadRWLock lock(_lock);
    EncodingMap::const_iterator it = _encodings.find(encodingName);
    if (it != _encodings.end())
        return it->second;
    // Aliases: the default entry (empty name) sorts first, so an alias the
    // default answers to finds the default.
    for (const auto& entry : _encodings)
    {
        if (entry.second->hasName(encodingName))
            return entry.second;
    }
    return TextEncoding::Ptr();
}

} // namespace Kivo
