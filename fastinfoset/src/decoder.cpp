/*
 * Decodes the basic items of a Fast Infoset document, such as integers, lengths, strings and name
 * surrogates, and the front of the document with its initial vocabulary. Many formats depend on
 * the bit within the octet where they start, so each function relies on the one before it leaving
 * the reader at the right position. documentPreHeader() comes first and stops at bit 1, where
 * documentHeader() continues. The header fills the vocabulary tables, which
 * encodedCharacterString() then uses for restricted alphabets and encoding algorithms. Input that
 * ends early is reported by exceptions.
 */
#include "kivo/fastinfoset/decoder.h"

#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/bitstreamreader.h"
#include "kivo/fastinfoset/documentvocabulary.h"
#include "kivo/fastinfoset/fastinfosetparser.h"
#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/nullstream.h"
#include "kivo/path.h"
#include "kivo/stringfunctions.h"
#include "kivo/uri.h"
#include "kivo/uristreamopener.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/saxparser.h"

#include "kivo/fastinfoset/encoder.h"
#include "kivo/fastinfoset/fisdocumenthandler.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/fastinfoset/utility.h"
#include "kivo/utf8encoding.h"
#include <memory>

namespace Kivo
{
namespace FastInfoset
{

namespace
{

// Reads a field of `bits` bits and adds `offset` to it.
bool readPlus(BitStreamReader& aReader, int bits, unsigned high, unsigned offset, unsigned& val)
{
    unsigned b = 0;
    bool ok = aReader.read(b, bits);
    // high holds the leading bits that came with the discriminant. With 8 bits, high 2, b 5 and
    // offset 65 the result is 2 * 256 + 5 + 65 = 582. The 64-bit type keeps both a shift by 32 and
    // the addition of the offset from overflowing.
    UInt64 sum = (static_cast<UInt64>(high) << bits) + b + offset;
    // A 32-bit field plus its offset can exceed every length the encoder
    // can write; such a document is malformed, not a short string.
    if (sum > 0xFFFFFFFFu)
        throw FISParseException("Illegal string length: larger than 2^32 - 1");
    val = static_cast<unsigned>(sum);
    return ok;
}

} // namespace

namespace
{

// The integer forms by start position: a discriminant of `bits` bits, then
// up to four forms told apart by its value.
struct IntegerLayout
{
    // The start position plus this width is 8, so the discriminant ends on an octet boundary.
    int bits;
    unsigned shortMax;  // value = discriminant + 1
    unsigned mediumMax; // 8 more bits
    unsigned mediumMask;
    // Each offset is one more than the largest value of the form before it, so the forms cover the
    // range without gaps or overlaps.
    unsigned mediumOffset;
    unsigned longMax; // 16 more bits
    unsigned longMask;
    unsigned longOffset;
    unsigned veryLongOffset; // 4 skipped bits, then 20 bits
};

// The short form gives 1 to 64, the medium 65 to 8256, and the long one starts at 8257. The last
// offset is unused: a 7-bit discriminant is at most 127, and 127 itself means 0.
const IntegerLayout INTEGER_POS1 = {7, 63, 95, 0x1F, 65, 126, 0x0F, 8257, 0};
// The forms give 1 to 32, 33 to 2080, 2081 to 526368, and from 526369 up. Discriminant 34 followed
// by octet 5 takes the medium form: high is 34 & 7 = 2, and 2 * 256 + 5 + 33 = 550.
const IntegerLayout INTEGER_POS2 = {6, 31, 39, 7, 33, 47, 7, 2081, 526369};
// Here the forms give 1 to 16, 17 to 1040, 1041 to 263184, and from 263185 up.
const IntegerLayout INTEGER_POS3 = {5, 15, 19, 3, 17, 23, 3, 1041, 263185};

} // namespace

void Decoder::integer(BitStreamReader& aReader, unsigned int& val)
{
    // A result of 0 can come only from start position 1; the other positions begin at 1.
    val = 0;
    const IntegerLayout* pLayout = nullptr;
    switch (aReader.bitPos())
    {
    case 0:
        throw FISEncodingException("Illegal bit position 0: Integers can never start there");
    case 5:
    case 7:
        throw FISEncodingException(
            "Illegal bit position: No Integers are allowed to be read from pos 5 or 7.");
    case 1:
        pLayout = &INTEGER_POS1;
        break;
    case 2:
        pLayout = &INTEGER_POS2;
        break;
    case 3:
        pLayout = &INTEGER_POS3;
        break;
    default: // 4 or 6: eight bits
    {
        // These eight bits run into the next octet and end at the same bit position there, giving
        // 1 to 256. encodedCharacterString() relies on the position being kept.
        unsigned char b = 0;
        if (!aReader.read(b, 8))
            throw FISParseException("Unexpected end of stream while reading integer");
        val = b + 1u;
        return;
    }
    }
    const IntegerLayout& l = *pLayout;
    unsigned char a = 0;
    bool ok = aReader.read(a, l.bits);
    if (ok)
    {
        // Tested first, since seven one bits lie above longMax and would otherwise be taken for
        // the very long form.
        if (l.bits == 7 && a == 127)
            val = 0;
        else if (a <= l.shortMax)
            val = a + 1u;
        else if (a <= l.mediumMax)
            ok = readPlus(aReader, 8, a & l.mediumMask, l.mediumOffset, val);
        else if (a <= l.longMax)
            ok = readPlus(aReader, 16, a & l.longMask, l.longOffset, val);
        else
        {
            // Together with the 20 bits that follow this makes three whole octets, so the reader
            // again ends on a boundary.
            aReader.skip(4);
            ok = readPlus(aReader, 20, 0, l.veryLongOffset, val);
        }
    }
    if (!ok)
        throw FISParseException("Unexpected end of stream while reading integer");
}

void Decoder::lengthOfSequence(BitStreamReader& aReader, unsigned int& length)
{
    if (aReader.bitPos() != 0)
        throw FISEncodingException("Illegal startposition for a lengthOfSequence value");
    unsigned char first = 0;
    // Only looks at the bit, because it is part of the 8 or 24 bits read next.
    bool ok = aReader.peek(first, 1);
    if (ok && first == 0)
    {
        unsigned char b = 0;
        ok = aReader.read(b, 8);
        // One octet covers lengths 1 to 128; a sequence is thus never empty.
        length = b + 1u;
    }
    else if (ok)
    {
        unsigned v = 0;
        ok = aReader.read(v, 24);
        // The low 20 bits give 129 to 1048704; the octets 80 00 05 in hex stand for 134. The other
        // leading bits are masked out without a check.
        length = (v & 0xFFFFFu) + 129;
    }
    if (!ok)
        throw FISParseException("Unexpected end of stream while parsing sequence length");
}

void Decoder::nonEmptyStringLength(BitStreamReader& aReader, unsigned int& strLen)
{
    // Per start position: the width of the discriminant, its largest value
    // for the short form, the value selecting the 8-bit form and the offsets.
    struct Layout
    {
        // Like the integers, the discriminant reaches to the end of its octet, and what may follow
        // is whole octets. The string itself therefore starts on a boundary and can be copied in
        // runs.
        int bits;
        unsigned shortMax;
        unsigned mediumTag;
        unsigned mediumOffset;
        unsigned longOffset;
    };
    // Lengths 1 to 64 fit in the discriminant, 65 to 320 take one more octet, and larger ones take
    // four more.
    static const Layout POS1 = {7, 63, 64, 65, 321};
    // The ranges are 1 to 8, 9 to 264, and from 265. Discriminant 8 followed by octet 10 gives 10
    // + 9 = 19.
    static const Layout POS4 = {4, 7, 8, 9, 265};
    // The ranges are 1 to 2, 3 to 258, and from 259.
    static const Layout POS6 = {2, 1, 2, 3, 259};
    const Layout* pLayout = nullptr;
    switch (aReader.bitPos())
    {
    case 1:
        pLayout = &POS1;
        break;
    case 4:
        pLayout = &POS4;
        break;
    case 6:
        pLayout = &POS6;
        break;
    default:
        throw FISEncodingException("illegal position for nonEmptyOctetString encoding");
    }
    unsigned v = 0;
    bool ok = aReader.read(v, pLayout->bits);
    if (ok)
    {
        // The three-way choice leaves the last branch open to each discriminant above mediumTag;
        // from position 1, 65 to 127 all lead to the 32-bit form. readPlus() throws there if field
        // and offset exceed 32 bits.
        if (v <= pLayout->shortMax)
            strLen = v + 1;
        else if (v == pLayout->mediumTag)
            ok = readPlus(aReader, 8, 0, pLayout->mediumOffset, strLen);
        else
            ok = readPlus(aReader, 32, 0, pLayout->longOffset, strLen);
    }
    if (!ok)
        throw FISParseException("Unexpected end of stream while parsing string length");
    KIVO_ASSERT_DEBUG(aReader.bitPos() == 0);
}

void Decoder::nonEmptyOctetString(BitStreamReader& aReader, std::string& octets)
{
    unsigned len = 0;
    nonEmptyStringLength(aReader, len);
    // The read reports short input by false or by its own exception, depending on the path it
    // takes; octets may then hold the part that did arrive.
    if (!aReader.read(octets, len))
        throw FISParseException("Unexpected end of stream while reading octet string");
}

// Document front

namespace
{

const char* const INVALID_HEADER = "Not a valid Fast Infoset document (invalid header)";

void skipBits(BitStreamReader& aReader, int bits, const char* message)
{
    // skip() stands at the end when the input runs out; the following read
    // reports it, so a probe read here keeps the message precise.
    for (int i = 0; i < bits; ++i)
    {
        bool b = false;
        if (!aReader.read(b))
            throw FISParseException(message);
    }
}

const char* const END_OF_VOCABULARY = "Unexpected end of stream while parsing initial vocabulary";

// Reads a sequence length and then, per item, its padding bits and the item.
template <class F> void readSequence(BitStreamReader& aReader, int padding, F readItem)
{
    // The count needs an octet boundary, and each item must end on one too, so that the padding
    // brings the next item to its required start bit: 1 for strings, 2 for encoded strings, 6 for
    // name surrogates. A count larger than the input ends in an exception when the items run out.
    unsigned n = 0;
    Decoder::lengthOfSequence(aReader, n);
    for (unsigned i = 0; i < n; ++i)
    {
        skipBits(aReader, padding, END_OF_VOCABULARY);
        readItem();
    }
}

// Adds a value an initial vocabulary lists; it must be new to the table.
template <class T> void addNew(Vocabulary<T>& table, const T& value)
{
    bool existed = false;
    table.index(value, existed);
    KIVO_ASSERT(!existed);
}

} // namespace

void Decoder::documentPreHeader(BitStreamReader& aReader, std::string& declaration)
{
    declaration.clear();
    // Most documents start with the identification and version alone,
    // read whole here; anything else is read field by field below.
    if (aReader.bitPos() == 0 && aReader.buffer(5))
    {
        // Looks at the octets without consuming them, so on a mismatch the reads below start from
        // the same place. Five are requested because the padding bit lies in the fifth.
        const unsigned char* p = aReader.octets();
        if (p[0] == (Encoder::DOCUMENTSTART >> 8) && p[1] == (Encoder::DOCUMENTSTART & 0xFF) && p[2] == 0 &&
            p[3] == 1)
        {
            // Moves past identification and version; the skipped bit then leaves the reader at bit
            // 1, just as the slower route does.
            aReader.consume(p + 4);
            aReader.skip(1); // padding
            return;
        }
    }
    unsigned short id = 0;
    if (!aReader.read(id, 16))
        throw FISException(INVALID_HEADER);
    if (id == Encoder::XMLDECLARATION)
    {
        // The first two octets were consumed as id, so they are put back into the text by hand.
        // The loop copies up to and including the first '>', and the real identification must
        // follow directly.
        declaration = "<?";
        unsigned char c = 0;
        do
        {
            if (!aReader.read(c, 8))
                throw FISException(INVALID_HEADER);
            declaration += static_cast<char>(c);
        } while (c != '>');
        if (!aReader.read(id, 16))
            throw FISException(INVALID_HEADER);
    }
    if (id != Encoder::DOCUMENTSTART)
        throw FISException(INVALID_HEADER);
    unsigned short version = 0;
    if (!aReader.read(version, 16) || version != 1)
        throw FISException("Unsupported Fast Infoset document version");
    bool padding = false;
    // The bit must be present, but its value is not examined.
    if (!aReader.read(padding))
        throw FISParseException("Unexpected end of stream while parsing document header");
}

Decoder::OpenHeaderParts Decoder::documentHeader(BitStreamReader& aReader, DocumentVocabulary& vocabulary,
                                                 FISDocumentHandler* pHandler, bool fetchExternal)
{
    KIVO_ASSERT_DEBUG(aReader.bitPos() == 1);
    unsigned char field = 0;
    // Seven presence flags complete the octet begun by the padding bit.
    if (!aReader.read(field, 7))
        throw FISParseException("Unexpected end of stream while parsing document header");
    bool bits[7] = {};
    // The flags run from the most significant bit down: field 0x20 sets bits[1], the initial
    // vocabulary.
    for (int i = 0; i < 7; ++i)
        bits[i] = ((field >> (6 - i)) & 1) != 0;
    // The optional parts stand in the document in the order of their flags, so this one has to be
    // read before the vocabulary can be reached.
    if (bits[0])
        skipAdditionalData(aReader);
    if (bits[1])
        parseInitialVocabulary(aReader, vocabulary, pHandler, fetchExternal);
    else
        vocabulary.reset();
    // These five parts are merely reported as present. The reader stands before the first of them,
    // and the caller has to read them in this order.
    return OpenHeaderParts{bits[2], bits[3], bits[4], bits[5], bits[6]};
}

void Decoder::skipAdditionalData(BitStreamReader& aReader)
{
    std::string discard;
    readSequence(aReader, 1,
                 [&]
                 {
                     // Each string starts at bit 1 and ends on a boundary, hence the single
                     // padding bit before either of them.
                     nonEmptyOctetString(aReader, discard); // identifier URI
                     skipBits(aReader, 1, END_OF_VOCABULARY);
                     nonEmptyOctetString(aReader, discard); // data
                 });
}

void Decoder::parseInitialVocabulary(BitStreamReader& aReader, DocumentVocabulary& vocabulary,
                                     FISDocumentHandler* pHandler, bool fetchExternal)
{
    // Three padding bits and thirteen flags make two octets, so the first table starts on a
    // boundary as lengthOfSequence() requires.
    skipBits(aReader, 3, END_OF_VOCABULARY);
    bool present[13] = {};
    bool any = false;
    for (bool& b : present)
    {
        if (!aReader.read(b))
            throw FISParseException(END_OF_VOCABULARY);
        any = any || b;
    }
    if (!any)
        throw FISException(
            "Initial Vocabulary detected with zero information in it - at least one dictionary required");
    // Has to come first: the external vocabulary replaces the contents of the tables, and the
    // lists below are added on top of it.
    if (present[0])
        handleExternalVocabulary(aReader, vocabulary, pHandler, fetchExternal);
    else
        vocabulary.reset();
    // Comes before the encoded strings, which may refer to these alphabets by number.
    if (present[1])
        handleRestrictedAlphabet(aReader, vocabulary);
    if (present[2])
        skipEncodingAlgos(aReader);
    // The order of both arrays is that of the flags and so of the lists in the document: flags 3
    // to 7 select LITERAL, 8 to 10 ENCODED. Reordering an entry would fill the wrong table.
    static const DocumentVocabulary::ID LITERAL[] = {
        DocumentVocabulary::PREFIX, DocumentVocabulary::NAMESPACE_NAME, DocumentVocabulary::LOCAL_NAME,
        DocumentVocabulary::OTHER_NCNAME, DocumentVocabulary::OTHER_URI};
    static const DocumentVocabulary::ID ENCODED[] = {DocumentVocabulary::ATTRIBUTE_VALUE,
                                                     DocumentVocabulary::CHARACTER_CONTENT_CHUNK,
                                                     DocumentVocabulary::OTHER_STRING};
    for (int i = 0; i < 5; ++i)
        if (present[3 + i])
            handleVocabulary(aReader, vocabulary.vocabulary(LITERAL[i]));
    for (int i = 0; i < 3; ++i)
        if (present[8 + i])
            handleEncodedCharacterStringVoc(aReader, vocabulary.vocabulary(ENCODED[i]), vocabulary);
    if (present[11])
        handleNameSurrogatesVoc(aReader, vocabulary.elementVocabulary());
    if (present[12])
        handleNameSurrogatesVoc(aReader, vocabulary.attributeVocabulary());
}

void Decoder::handleExternalVocabulary(BitStreamReader& aReader, DocumentVocabulary& vocabulary,
                                       FISDocumentHandler* pHandler, bool fetchExternal)
{
    skipBits(aReader, 1, END_OF_VOCABULARY);
    std::string uri;
    nonEmptyOctetString(aReader, uri);
    if (uri == vocabulary.getURI())
        return; // the vocabulary in hand is that external vocabulary
    // A document does not get to make the reader open files or network
    // resources of its choosing unless the application allowed it.
    if (!fetchExternal)
        throw FISException("External vocabulary not available", uri);
    std::unique_ptr<std::istream> pStream(URIStreamOpener::defaultOpener().open(uri));
    Path path(URI(uri).getPath());
    path.makeFile();
    // An XML file is turned into a vocabulary by encoding it and throwing the output away: what
    // remains are the tables the writer collected on the way. Other files are parsed as Fast
    // Infoset. The comparison ignores the case of the extension.
    if (toLower(path.getExtension()) == "xml")
    {
        NullOutputStream discard;
        FastInfosetWriter writer(discard);
        Kivo::XML::SAXParser parser;
        parser.setFeature(Kivo::XML::XMLReader::FEATURE_NAMESPACES, true);
        parser.setFeature(Kivo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
        parser.setContentHandler(&writer);
        parser.setDTDHandler(&writer);
        parser.setProperty(Kivo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                           static_cast<Kivo::XML::LexicalHandler*>(&writer));
        Kivo::XML::InputSource source(*pStream);
        parser.parse(&source);
        // Assigned after parsing has succeeded and before the writer goes out of scope; if parsing
        // throws, the caller's vocabulary is left as it was.
        vocabulary = writer.getDocumentVocabulary();
    }
    else
    {
        // The nested parser fetches nothing itself, so vocabularies cannot
        // chain or loop.
        FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
        Kivo::XML::InputSource source(*pStream);
        parser.parse(&source);
        vocabulary = parser.vocabulary();
    }
    if (pHandler)
        pHandler->setExternalVocabulary(uri, vocabulary);
}

void Decoder::handleRestrictedAlphabet(BitStreamReader& aReader, DocumentVocabulary& vocabulary)
{
    std::string characters;
    readSequence(aReader, 1,
                 [&]
                 {
                     nonEmptyOctetString(aReader, characters);
                     // The order of the list matters, as restrictedAlphabetString() finds an
                     // alphabet by its number.
                     vocabulary.restrictedAlphabets().add(characters);
                 });
}

void Decoder::skipEncodingAlgos(BitStreamReader& aReader)
{
    // User-defined algorithms are not supported: their URIs are read and dropped.
    std::string uri;
    readSequence(aReader, 1, [&] { nonEmptyOctetString(aReader, uri); });
}

void Decoder::handleVocabulary(BitStreamReader& aReader, Vocabulary<std::string>& table)
{
    std::string value;
    readSequence(aReader, 1,
                 [&]
                 {
                     nonEmptyOctetString(aReader, value);
                     addNew(table, value);
                 });
}

void Decoder::handleEncodedCharacterStringVoc(BitStreamReader& aReader, Vocabulary<std::string>& table,
                                              const DocumentVocabulary& vocabulary)
{
    std::string value;
    // Two padding bits and the two format bits lead to bit 4, one of the positions at which a
    // string length may start.
    readSequence(aReader, 2,
                 [&]
                 {
                     encodedCharacterString(aReader, value, vocabulary);
                     addNew(table, value);
                 });
}

void Decoder::handleNameSurrogatesVoc(BitStreamReader& aReader, Vocabulary<QualifiedNameEntry>& table)
{
    // The six padding bits leave exactly the two flags of nameSurrogate() in the octet.
    readSequence(aReader, 6, [&] { addNew(table, nameSurrogate(aReader)); });
}

QualifiedNameEntry Decoder::nameSurrogate(BitStreamReader& aReader)
{
    if (aReader.bitPos() != 6)
        throw FISEncodingException("Illegal startposition for a nameSurrogate value");
    // The two flags fill bits 6 and 7, so what follows starts on a boundary. Each index then takes
    // one padding bit and an integer from bit 1, which ends on a boundary again.
    bool hasPrefix = false;
    bool hasNamespace = false;
    if (!aReader.read(hasPrefix) || !aReader.read(hasNamespace))
        throw FISParseException("Unexpected end of stream while reading surrogate");
    // An absent part is index 0, the placeholder, as the writer records it.
    QualifiedNameEntry entry;
    const char* const END = "Unexpected end of stream while reading surrogate";
    if (hasPrefix)
    {
        skipBits(aReader, 1, END);
        integer(aReader, entry.prefixId);
    }
    if (hasNamespace)
    {
        skipBits(aReader, 1, END);
        integer(aReader, entry.namespaceId);
    }
    skipBits(aReader, 1, END);
    // The local name has no flag because it is mandatory.
    integer(aReader, entry.localNameId);
    return entry;
}

void Decoder::encodedCharacterString(BitStreamReader& aReader, std::string& value,
                                     const DocumentVocabulary& vocabulary)
{
    // The two format bits must end at bit 4 or 6: there integer() reads eight bits and keeps the
    // position, so the string length behind an alphabet or algorithm number still starts where it
    // is allowed.
    unsigned char format = 0;
    if (!aReader.read(format, 2))
        throw FISParseException("Unexpected end of stream while parsing encoded character string");
    value.clear();
    switch (format)
    {
    case DocumentVocabulary::UTF8:
        nonEmptyOctetString(aReader, value);
        break;
    case DocumentVocabulary::UTF16:
    {
        std::string octets;
        nonEmptyOctetString(aReader, octets);
        Utility::utf16ToUTF8(octets, value);
        break;
    }
    case DocumentVocabulary::RESTRICTEDALPHABET:
    {
        unsigned number = 0;
        integer(aReader, number);
        std::string octets;
        nonEmptyOctetString(aReader, octets);
        restrictedAlphabetString(vocabulary, number, octets, value);
        break;
    }
    default:
    {
        // The one remaining format value: the octets belong to an encoding algorithm chosen by
        // number. Its decoded form is used as text, for example "true false" for booleans.
        unsigned algorithm = 0;
        integer(aReader, algorithm);
        Encoding::Ptr pEncoding = vocabulary.decodings().read(static_cast<int>(algorithm), aReader);
        value = pEncoding->content();
        break;
    }
    }
}

void Decoder::restrictedAlphabetString(const DocumentVocabulary& vocabulary, unsigned number,
                                       const std::string& octets, std::string& value)
{
    const auto& alphabets = vocabulary.restrictedAlphabets().alphabets();
    // Alphabets are numbered from 1, so 0 must be refused before number - 1 would wrap around. A
    // bit size of 0 marks an entry that cannot be used.
    if (number == 0 || number > alphabets.size() || alphabets[number - 1].bitSize() == 0)
        throw FISException("Undefined restricted alphabet", std::to_string(number));
    const RestrictedAlphabet& alphabet = alphabets[number - 1];
    value.clear();
    // The reader works directly on octets without a copy; the caller's string outlives it.
    BitStreamReader reader(octets.data(), static_cast<unsigned>(octets.size()));
    UTF8Encoding utf8;
    int k = alphabet.bitSize();
    for (;;)
    {
        unsigned index = 0;
        // The string ends at a terminating index or when fewer than k bits are left. With 3 bits
        // per character, two octets hold five indexes, and the one bit left over ends the loop.
        if (!reader.read(index, k) || alphabet.isEndOfString(static_cast<int>(index)))
            break;
        // Indexes between the terminator and the all-ones filler name no character.
        if (static_cast<int>(index) >= alphabet.charToIndex(0))
            throw FISException("Illegal restricted alphabet character index", std::to_string(index));
        // A character takes at most four octets in UTF-8. If convert() returns 0 or less, nothing
        // is appended.
        unsigned char buffer[4];
        int n = utf8.convert(alphabet.indexToChar(static_cast<int>(index)), buffer, 4);
        value.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n > 0 ? n : 0));
    }
}

} // namespace FastInfoset
} // namespace Kivo
