#ifndef KIVO_XML_XMLESCAPER_H
#define KIVO_XML_XMLESCAPER_H

// How text goes into XML output: text and attribute values escaped by
// runs, and the checks of characters and UTF-8 that refuse what a document
// cannot hold. The XML writer's parts share these.

#include "kivo/xml/shorttext.h"
#include "kivo/xml/xmlexception.h"
#include "kivo/xml/xmlstring.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kivo
{
namespace XML
{
namespace Escaper
{

const char* const MSG_INVALID_CHARACTER = "Invalid character token.";
const char* const MSG_INVALID_UTF8 = "Invalid UTF-8 sequence";

// How a byte of text is written: as it is, as an entity, refused (a control
// character XML does not allow), or as the lead byte of a UTF-8 sequence
// that must be decoded.
enum ByteClass : unsigned char
{
    BYTE_PLAIN,
    BYTE_ESCAPE,
    BYTE_INVALID,
    BYTE_MULTIBYTE
};

struct EscapeTable
{
    ByteClass cls[256];
    const char* entity[128];
    unsigned char entityLength[128];
    // The same entities padded to eight bytes, stored in one go.
    char entity8[128][8];
};

constexpr EscapeTable makeTable(bool attributeValue)
{
    EscapeTable table{};
    for (int c = 0; c < 256; ++c)
    {
        table.cls[c] = c < 0x20 ? BYTE_INVALID : (c < 0x80 ? BYTE_PLAIN : BYTE_MULTIBYTE);
        if (c < 128)
        {
            table.entity[c] = nullptr;
            table.entityLength[c] = 0;
        }
    }
    auto escape = [&table](unsigned char c, const char* entity)
    {
        table.cls[c] = BYTE_ESCAPE;
        table.entity[c] = entity;
        table.entityLength[c] = static_cast<unsigned char>(std::char_traits<char>::length(entity));
        for (std::size_t i = 0; i < table.entityLength[c]; ++i)
            table.entity8[c][i] = entity[i];
    };
    escape('&', "&amp;");
    escape('<', "&lt;");
    escape('>', "&gt;");
    escape('"', "&quot;");
    escape('\'', "&apos;");
    // A reader turns a raw CR (and CR LF) into LF (XML 1.0 section 2.11),
    // so CR is written as a reference in text and attribute values alike.
    escape('\r', "&#xD;");
    if (attributeValue)
    {
        // Written as references so that attribute-value normalisation by a
        // reader gives the same characters back.
        escape('\t', "&#x9;");
        escape('\n', "&#xA;");
    }
    else
    {
        table.cls[static_cast<unsigned char>('\t')] = BYTE_PLAIN;
        table.cls[static_cast<unsigned char>('\n')] = BYTE_PLAIN;
    }
    return table;
}

// Made by the compiler: a look-up needs no check that a table is made.
constexpr EscapeTable TEXT_TABLE = makeTable(false);
constexpr EscapeTable ATTRIBUTE_TABLE = makeTable(true);

typedef signed char Bytes16 __attribute__((vector_size(16)));

// The bytes of v that need a look, as 0xFF: bytes from 0x80 up, control
// characters (in text, tab and line feed are written as they are) and the
// characters either table escapes. Compared sixteen at a time in a vector
// register; '&' and '\'' (0x26, 0x27) differ in their lowest bit only,
// '<' and '>' (0x3C, 0x3E) in the next.
template <bool ATTRIBUTE> [[gnu::always_inline]] inline Bytes16 marksOf(Bytes16 v)
{
    // Signed, bytes from 0x80 up are below 0x20 too.
    Bytes16 control = v < 0x20;
    if (!ATTRIBUTE)
        control &= ~((v == '\t') | (v == '\n'));
    return control | (v == '"') | ((v & static_cast<signed char>(~1)) == '&') |
           ((v & static_cast<signed char>(~2)) == '<');
}

// Without vector instructions: whether any byte of marks (each 0 or 0xFF)
// is marked, looking at its two halves as words.
[[gnu::always_inline]] inline bool portableAnyMarked(Bytes16 marks)
{
    std::uint64_t halves[2];
    std::memcpy(halves, &marks, 16);
    return (halves[0] | halves[1]) != 0;
}

// Without vector instructions: the marked bytes of marks as the bits of a
// mask, the first byte the lowest bit. A block with none marked, as most of
// plain text, costs the look at its halves only.
[[gnu::always_inline]] inline std::uint32_t portableMaskOf(Bytes16 marks)
{
    if (!portableAnyMarked(marks))
        return 0;
    std::uint32_t mask = 0;
    for (unsigned i = 0; i < 16; ++i)
        mask |= std::uint32_t(marks[i] != 0) << i;
    return mask;
}

// Whether any byte of marks is marked.
[[gnu::always_inline]] inline bool anyMarked(Bytes16 marks)
{
#if defined(__SSE2__)
    __m128i bytes;
    std::memcpy(&bytes, &marks, 16);
    return _mm_movemask_epi8(bytes) != 0;
#else
    return portableAnyMarked(marks);
#endif
}

// The marked bytes of marks as the bits of a mask, the first byte the
// lowest bit.
[[gnu::always_inline]] inline std::uint32_t maskOf(Bytes16 marks)
{
#if defined(__SSE2__)
    __m128i bytes;
    std::memcpy(&bytes, &marks, 16);
    return std::uint32_t(_mm_movemask_epi8(bytes));
#else
    return portableMaskOf(marks);
#endif
}

// The bytes of v that a comment or CDATA section cannot take as they are
// without a closer look: bytes from 0x80 up, control characters other than
// tab, line feed and carriage return, and MARK ('-' in a comment, ']' in a
// section), which alone may begin what closes them.
template <char MARK> [[gnu::always_inline]] inline Bytes16 markupMarksOf(Bytes16 v)
{
    const Bytes16 control = (v < 0x20) & ~((v == '\t') | (v == '\n') | (v == '\r'));
    return control | (v == MARK);
}

// Whether none of the n bytes at p, fewer than sixteen, is marked by MARKS.
// They are read as two overlapping words (or the first, middle and last
// byte), never beyond the text.
template <Bytes16 (*MARKS)(Bytes16)>
[[gnu::always_inline]] inline bool noneMarkedShort(const char* p, std::size_t n)
{
    std::uint64_t words[2];
    if (n >= 8)
    {
        std::memcpy(&words[0], p, 8);
        std::memcpy(&words[1], p + n - 8, 8);
    }
    else if (n >= 4)
    {
        std::uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        words[0] = words[1] = first | (std::uint64_t(last) << 32);
    }
    else if (n > 0)
    {
        const unsigned char* q = reinterpret_cast<const unsigned char*>(p);
        words[0] = words[1] = (q[0] * 0x0101010101010101ULL) ^ ((q[0] ^ q[n / 2]) << 8) ^
                              ((std::uint64_t(q[0] ^ q[n - 1])) << 16);
    }
    else
        return true;
    Bytes16 v;
    std::memcpy(&v, words, 16);
    return !anyMarked(MARKS(v));
}

// Whether none of the n bytes at p is marked: short ones as above, longer
// ones sixteen at a time, the last sixteen overlapping those before.
template <Bytes16 (*MARKS)(Bytes16)> inline bool noneMarked(const char* p, std::size_t n)
{
    if (n < 16)
        return noneMarkedShort<MARKS>(p, n);
    const char* const last = p + n - 16;
    for (;; p += 16)
    {
        if (p > last)
            p = last;
        Bytes16 v;
        std::memcpy(&v, p, 16);
        if (anyMarked(MARKS(v)))
            return false;
        if (p == last)
            return true;
    }
}

// Whether none of the n bytes at p needs a look as text or attribute value.
template <bool ATTRIBUTE> [[gnu::always_inline]] inline bool isPlainShort(const char* p, std::size_t n)
{
    return noneMarkedShort<marksOf<ATTRIBUTE>>(p, n);
}

template <bool ATTRIBUTE> inline bool isPlain(const char* p, std::size_t n)
{
    return noneMarked<marksOf<ATTRIBUTE>>(p, n);
}

// Whether the n bytes at p can go into a comment (MARK '-') or a CDATA
// section (MARK ']') as they are, with no check of their characters and
// nothing in them that would close the comment or section: plain ASCII
// without control characters other than tab, line feed and carriage return,
// and without MARK.
template <char MARK> inline bool isPlainMarkup(const char* p, std::size_t n)
{
    return noneMarked<markupMarksOf<MARK>>(p, n);
}

// Copies the n bytes at src to dst: up to sixteen as two overlapping words,
// inline, as names and values mostly are; more by the library.
[[gnu::always_inline]] inline void copyText(XMLChar* dst, const XMLChar* src, std::size_t n)
{
    if (n > 16)
        std::memcpy(dst, src, n);
    else
        copyShortText(dst, src, n);
}

// Length of the UTF-8 sequence at p (lead byte 0x80 or above), 0 when it is
// not well-formed UTF-8 (overlong forms, surrogates and values above
// U+10FFFF included). allowed is false for U+FFFE and U+FFFF, which XML
// does not allow in a document.
int sequenceLength(const unsigned char* p, const unsigned char* end, bool& allowed);

// Checks that [begin, end) is well-formed UTF-8 and, when charsOnly is
// set, holds only characters XML allows; raises otherwise.
void checkCharacters(const char* begin, const char* end, bool charsOnly);
void checkCharacters(const XMLString& str, bool charsOnly);

// The marked bytes of the sixteen at p as the bits of a mask, the first
// byte the lowest bit.
template <bool ATTRIBUTE> [[gnu::always_inline]] inline std::uint32_t markedMask(const char* p)
{
    Bytes16 v;
    std::memcpy(&v, p, 16);
    return maskOf(marksOf<ATTRIBUTE>(v));
}

// Escapes [begin, end), as character data or as an attribute value,
// handing plain runs to put(data, length) and the characters it escapes to
// putEntity(table, character) in order; refused text throws once what came
// before it has been handed on.
template <bool ATTRIBUTE, class Put, class PutEntity>
void escapeWith(const XMLChar* begin, const XMLChar* end, Put&& put, PutEntity&& putEntity)
{
    const EscapeTable& table = ATTRIBUTE ? ATTRIBUTE_TABLE : TEXT_TABLE;
    const std::size_t length = std::size_t(end - begin);
    const XMLChar* run = begin;
    const XMLChar* p = begin;
    // Sixteen bytes at a time, each block looked at once: the bytes of the
    // last block that need a look and were not taken yet, the last few
    // bytes as the end of the sixteen before the end; text shorter than
    // that byte by byte.
    const XMLChar* block = begin;
    std::uint32_t marked = 0;
    while (true)
    {
        if (marked == 0)
        {
            if (end - p >= 16)
            {
                block = p;
                marked = markedMask<ATTRIBUTE>(p);
                if (marked == 0)
                {
                    p += 16;
                    continue;
                }
            }
            else if (p == end)
                break;
            else if (length >= 16)
            {
                block = end - 16;
                marked = markedMask<ATTRIBUTE>(block) & (~std::uint32_t(0) << (16 - (end - p)));
                if (marked == 0)
                    break;
            }
            else
            {
                while (p < end && table.cls[static_cast<unsigned char>(*p)] == BYTE_PLAIN)
                    ++p;
                if (p == end)
                    break;
                block = p;
                marked = 1;
            }
        }
        p = block + __builtin_ctz(marked);
        marked &= marked - 1;
        unsigned char c = static_cast<unsigned char>(*p);
        switch (table.cls[c])
        {
        case BYTE_PLAIN:
            ++p;
            break;
        case BYTE_ESCAPE:
            put(run, std::size_t(p - run));
            putEntity(table, c);
            run = ++p;
            break;
        case BYTE_INVALID:
            // What came before the refused character stays written.
            put(run, std::size_t(p - run));
            throw XMLException(MSG_INVALID_CHARACTER);
        case BYTE_MULTIBYTE:
        {
            // A run of characters beyond ASCII, as in most words of a
            // language written with them, is checked in one go.
            do
            {
                bool allowed = true;
                int length;
                const unsigned char* q = reinterpret_cast<const unsigned char*>(p);
                if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (q[1] & 0xC0) == 0x80)
                    length = 2;
                // Three bytes with leads whose continuations take any value
                // (most of the characters of East Asian scripts).
                else if (c >= 0xE1 && c <= 0xEC && end - p >= 3 && (q[1] & 0xC0) == 0x80 &&
                         (q[2] & 0xC0) == 0x80)
                    length = 3;
                else
                    length = sequenceLength(q, reinterpret_cast<const unsigned char*>(end), allowed);
                if (length == 0 || !allowed)
                {
                    put(run, std::size_t(p - run));
                    throw XMLException(length == 0 ? MSG_INVALID_UTF8 : MSG_INVALID_CHARACTER);
                }
                p += length;
                c = p < end ? static_cast<unsigned char>(*p) : 0;
            } while (c >= 0x80);
            // The bytes of the block it took are not looked at again.
            const std::ptrdiff_t taken = p - block;
            marked = taken >= 16 ? 0 : marked & (~std::uint32_t(0) << taken);
            break;
        }
        }
        // The rest of a block whose marked bytes are all taken needs no look.
        if (marked == 0 && p < block + 16 && length >= 16)
            p = block + 16;
    }
    put(run, std::size_t(end - run));
}

// The same with the entities handed to put too.
template <bool ATTRIBUTE, class Put> void escape(const XMLChar* begin, const XMLChar* end, Put&& put)
{
    escapeWith<ATTRIBUTE>(begin, end, put,
                          [&put](const EscapeTable& table, unsigned char c)
                          { put(table.entity[c], std::size_t(table.entityLength[c])); });
}

// Whether the name is plain ASCII, which needs no further check. Names are
// mostly short: up to sixteen characters are read as two overlapping words.
inline bool isASCII(const XMLString& name)
{
    const char* p = name.data();
    const std::size_t n = name.size();
    std::uint64_t bits;
    if (n >= 8)
    {
        // Words, the last one overlapping the one before.
        std::uint64_t word;
        bits = 0;
        for (std::size_t i = 0; i + 8 <= n; i += 8)
        {
            std::memcpy(&word, p + i, 8);
            bits |= word;
        }
        std::memcpy(&word, p + n - 8, 8);
        bits |= word;
    }
    else if (n >= 4)
    {
        std::uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        bits = first | last;
    }
    else if (n > 0)
    {
        // The first, the middle and the last are all of them.
        bits = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) |
               static_cast<unsigned char>(p[n - 1]);
    }
    else
        return true;
    return (bits & 0x8080808080808080ULL) == 0;
}

} // namespace Escaper
} // namespace XML
} // namespace Kivo

#endif
