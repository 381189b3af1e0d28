#ifndef KIVO_TEXTENCODING_H
#define KIVO_TEXTENCODING_H

#include "kivo/foundation.h"
#include "kivo/sharedptr.h"

#include <string>

namespace Kivo
{

class TextEncodingRegistry;

// One character encoding: its names, a table that classifies every first
// byte, and the conversions between byte sequences and Unicode code points.
// Encodings hold no state that changes after construction (except the byte
// order of a UTF-16 encoding), so one object may serve many threads.
//
// The static operations reach the process-wide registry of encodings.
class TextEncoding
{
public:
    using Ptr = SharedPtr<TextEncoding>;

    // For each first byte: a value of 0 or more is the code point of that
    // one-byte character, -1 marks a byte that cannot start a character, and
    // -2 to -6 mark the first byte of a sequence of 2 to 6 bytes. This is
    // the convention of expat's unknown-encoding byte map.
    using ByteMap = int[256];

    // No encoding uses longer sequences; callers encode into buffers of
    // this size.
    enum
    {
        MAX_SEQUENCE_BYTES = 6
    };

    virtual ~TextEncoding();

    // The canonical name, the first of the encoding's names.
    virtual const char* name() const = 0;
    // True when encodingName is one of the encoding's names, ignoring ASCII
    // letter case.
    virtual bool hasName(const std::string& encodingName) const = 0;
    virtual const ByteMap& byteMap() const = 0;

    // Encodes ch. Returns the number of bytes its encoding takes, and
    // writes them only when bytes is not null and length is at least that
    // number; returns 0 when ch cannot be encoded.
    virtual int convert(int ch, unsigned char* bytes, int length) const;
    // Decodes the complete sequence at bytes (as many bytes as the byte map
    // asks for). Returns the code point or -1 for an invalid sequence.
    virtual int convert(const unsigned char* bytes) const;
    // Decodes with only length bytes available: the code point, -1 for an
    // invalid sequence, or, when length is too short, minus the length of
    // the whole sequence so the caller can gather that many and ask again.
    virtual int convertPartial(const unsigned char* bytes, int length) const;
    // The length of the sequence at bytes as far as length bytes tell; a
    // value below -1 asks for that many bytes (negated).
    virtual int sequenceSize(const unsigned char* bytes, int length) const;

    // The registry entry name of the default encoding: the empty string.
    static const std::string DEFAULT_NAME;

    // The encoding registered under encodingName (or answering to it), or a
    // null pointer.
    static Ptr find(const std::string& encodingName);
    // As find; throws NotFoundException with the name when there is none.
    // The reference stays valid while the encoding remains registered.
    static TextEncoding& get(const std::string& encodingName);
    static void add(Ptr encoding);
    // Registers under encodingName, replacing an entry of that name in any
    // letter case.
    static void add(Ptr encoding, const std::string& encodingName);
    static void remove(const std::string& encodingName);
    // Returns the previous default encoding (possibly null), then makes
    // encoding the default.
    static Ptr setDefault(Ptr encoding);
    // The default encoding; UTF-8 unless changed. Throws NotFoundException
    // when the default has been removed.
    static TextEncoding& defaultEncoding();
    // The process's registry, created on first use.
    static TextEncodingRegistry& registry();

protected:
    TextEncoding() = default;

    // Helper for hasName: true when name equals one of the null-terminated
    // list of names, ignoring ASCII letter case.
    static bool nameInList(const std::string& name, const char* const* names);

private:
    TextEncoding(const TextEncoding&) = delete;
    TextEncoding& operator=(const TextEncoding&) = delete;
};

} // namespace Kivo

#endif
