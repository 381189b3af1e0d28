#ifndef KIVO_TEXTENCODINGREGISTRY_H
#define KIVO_TEXTENCODINGREGISTRY_H

#include "kivo/rwlock.h"
#include "kivo/textencoding.h"

#include <map>
#include <string>

namespace Kivo
{

// Maps names, compared without regard to ASCII letter case, to shared
// encoding objects. The process's registry starts with UTF-8 (also as the
// default, under the empty name), ASCII, Latin-1, Latin-9, UTF-16 in host
// byte order and Windows-1252. Look-ups run in parallel; changes are
// exclusive.
class TextEncodingRegistry
{
public:
    TextEncodingRegistry();
    ~TextEncodingRegistry();

    TextEncodingRegistry(const TextEncodingRegistry&) = delete;
    TextEncodingRegistry& operator=(const TextEncodingRegistry&) = delete;

    // Registers the encoding under its name().
    void add(TextEncoding::Ptr encoding);
    // Registers under encodingName; an existing entry of that name in any
    // letter case is replaced and keeps the letter case of its key.
    void add(TextEncoding::Ptr encoding, const std::string& encodingName);
    void remove(const std::string& encodingName);
    // The entry of that name, else the first encoding in name order whose
    // hasName() accepts it, else a null pointer.
    TextEncoding::Ptr find(const std::string& encodingName) const;

private:
    struct ILess
    {
        bool operator()(const std::string& s1, const std::string& s2) const;
    };
    using EncodingMap = std::map<std::string, TextEncoding::Ptr, ILess>;

    EncodingMap _encodings;
    mutable RWLock _lock;
};

} // namespace Kivo

#endif
