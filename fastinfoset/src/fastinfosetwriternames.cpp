// How the Fast Infoset writer writes names and strings: as an index into
// the document's vocabulary when it holds them, else as a literal that the
// vocabulary then indexes, with the recently written names kept in slots
// that mostly spare the look-up.

#include "kivo/fastinfoset/fastinfosetwriter.h"

#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/encoder.h"
#include "kivo/fastinfoset/hashvocabulary.h"

#include "fieldforms.h"
#include "tablestrings.h"

#include <typeinfo>

namespace Kivo
{
namespace FastInfoset
{

using TableStrings::sameString;

namespace
{

// A word that mostly tells strings apart: the octets of a short one, the
// last eight and the length of a longer one (URIs differ mostly at the end).
UInt64 fingerprint(const std::string& s)
{
    return s.size() <= 8 ? vocabularyShortWord(s.data(), s.size())
                         : vocabularyWord(s.data() + s.size() - 8) ^ (static_cast<UInt64>(s.size()) << 56);
}

// A hash of a qualified name's three strings for the name slots: the local
// name hashed, the others only by a fingerprint, as the slot's strings are
// compared anyway.
UInt32 nameHash(const std::string& prefix, const std::string& namespaceURI, const std::string& localName)
{
    UInt64 others = (fingerprint(namespaceURI) * 0x9E3779B97F4A7C15ull) ^ fingerprint(prefix);
    return vocabularyHash(localName) ^ static_cast<UInt32>((others * 0xFF51AFD7ED558CCDull) >> 40);
}

} // namespace

Vocabulary<QualifiedNameEntry>& FastInfosetWriter::getQNameVocabulary(bool element)
{
    return element ? _vocabulary.elementVocabulary() : _vocabulary.attributeVocabulary();
}

inline bool FastInfosetWriter::sameName(const NameSlot& slot, const std::string& prefix,
                                        const std::string& namespaceURI, const std::string& localName,
                                        const std::string* pKnownURI)
{
    // The table's entry of namespaceURI, when known, stands for its octets.
    return slot.index != 0 && slot.localName.matches(localName.data(), localName.size()) &&
           ((pKnownURI && slot.pNamespaceURI == pKnownURI) || sameString(slot.pNamespaceURI, namespaceURI)) &&
           sameString(slot.pPrefix, prefix);
}

FastInfosetWriter::NameSlot*
FastInfosetWriter::writeQualifiedNameOrIndex(const std::string& prefix, const std::string& namespaceURI,
                                             const std::string& localName, bool element, unsigned lead,
                                             int leadCount, const std::string* pKnownURI)
{
    int pos = _writer.bitPos() + leadCount;
    if (pos != 1 && pos != 2)
        throwPositionError("Illegal startposition for a writeQualifiedNameOrIndex value");
    KIVO_ASSERT(!localName.empty());
    refreshTables();
    if (_takenNameSlots > _nameSlotCount && _nameSlotCount < MAX_NAME_SLOTS)
    {
        _nameSlotCount *= 2;
        clearNameSlots();
    }
    // The name written after the previous one last time, else the slot of
    // the name's hash.
    NameSlot* pSlot = _pPreviousName ? _pPreviousName->pNext : nullptr;
    UInt32 hash = 0;
    if (!pSlot || pSlot->element != element || !sameName(*pSlot, prefix, namespaceURI, localName, pKnownURI))
    {
        hash = nameHash(prefix, namespaceURI, localName);
        pSlot = &_nameSlots[(element ? 0 : _nameSlotCount) + (hash & (_nameSlotCount - 1))];
        if (pSlot->hash != hash || !sameName(*pSlot, prefix, namespaceURI, localName, pKnownURI))
            return writeNewQualifiedName(prefix, namespaceURI, localName, element, lead, leadCount, *pSlot,
                                         hash);
    }
    // The lead bits and the shortest form of the index in one field.
    if (pSlot->index <= (128u >> pos))
        _writer.write((static_cast<UInt64>(lead) << (8 - pos)) | (pSlot->index - 1), leadCount + 8 - pos);
    else
    {
        if (leadCount > 0)
            _writer.write(static_cast<unsigned char>(lead), leadCount);
        Encoder::integer(_writer, pSlot->index);
    }
    followName(pSlot);
    return pSlot;
}

void FastInfosetWriter::followName(NameSlot* pSlot)
{
    if (_pPreviousName)
        _pPreviousName->pNext = pSlot;
    _pPreviousName = pSlot;
    _pEndedName = nullptr;
    _textPieces = 0;
}

FastInfosetWriter::NameSlot*
FastInfosetWriter::writeNewQualifiedName(const std::string& prefix, const std::string& namespaceURI,
                                         const std::string& localName, bool element, unsigned lead,
                                         int leadCount, NameSlot& slot, UInt32 hash)
{
    if (leadCount > 0)
        _writer.write(static_cast<unsigned char>(lead), leadCount);
    // Each part is hashed once, for its look-up here and, when new, for
    // adding it below.
    struct Part
    {
        const std::string& value;
        DocumentVocabulary::ID id;
        HashVocabulary<std::string>* pTable;
        UInt32 hash;
        bool found;
        unsigned index;
        // Where a hashed table's look-up ended.
        UInt32 pos;
    };
    auto lookUp = [this](const std::string& value, DocumentVocabulary::ID id)
    {
        Part part{value, id, _hashTables[id], 0, false, 0, 0};
        if (part.pTable)
        {
            part.hash = vocabularyHash(value);
            part.index =
                part.pTable->existsOctets(value.data(), value.size(), part.hash, part.found, part.pos);
        }
        else
            part.index = _vocabulary.exists(id, value, part.found);
        return part;
    };
    Part prefixPart = lookUp(prefix, DocumentVocabulary::PREFIX);
    Part nsPart = lookUp(namespaceURI, DocumentVocabulary::NAMESPACE_NAME);
    Part localPart = lookUp(localName, DocumentVocabulary::LOCAL_NAME);
    Vocabulary<QualifiedNameEntry>& names = getQNameVocabulary(element);
    if (prefixPart.found && nsPart.found && localPart.found)
    {
        bool found = false;
        unsigned idx =
            names.exists(QualifiedNameEntry(prefixPart.index, nsPart.index, localPart.index), found);
        if (found)
        {
            fillNameSlot(slot, hash, idx, element);
            Encoder::integer(_writer, idx);
            followName(&slot);
            return &slot;
        }
    }
    // '1111', for an attribute a '0', and whether a prefix and a namespace
    // name follow, in one field.
    const UInt64 presence = (prefix.empty() ? 0 : 2) | (namespaceURI.empty() ? 0 : 1);
    _writer.write((UInt64(0x0F) << (element ? 2 : 3)) | presence, element ? 6 : 7);
    // A string the table was found to hold goes out as that index without
    // a second look-up; the others are added as they are written.
    auto writePart = [this](const Part& part)
    {
        if (!part.found && !part.pTable)
            return writeIdentifyingStringOrIndex(part.value, part.id);
        checkPosition(0, 0, "Illegal startposition for an writeIdentifyingString");
        // Each part is in a table of its own: nothing was added to it since
        // its look-up.
        unsigned index = part.index;
        if (!part.found)
        {
            const std::string* pEntry = nullptr;
            index = part.pTable->addOctets(part.pos, part.value.data(), part.value.size(), part.hash, pEntry);
        }
        writeIdentifyingField(part.found, index, part.value);
        return index;
    };
    QualifiedNameEntry entry;
    if (!prefix.empty())
        entry.prefixId = writePart(prefixPart);
    if (!namespaceURI.empty())
        entry.namespaceId = writePart(nsPart);
    entry.localNameId = writePart(localPart);
    bool found = false;
    unsigned idx = names.index(entry, found);
    KIVO_ASSERT(!found);
    fillNameSlot(slot, hash, idx, element);
    followName(&slot);
    return &slot;
}

void FastInfosetWriter::fillNameSlot(NameSlot& slot, UInt32 hash, unsigned index, bool element)
{
    // The slot keeps the table's own strings, which stay in place while the
    // vocabulary's generation does.
    const QualifiedNameEntry* pEntry = getQNameVocabulary(element).entry(index);
    KIVO_ASSERT_NOT_NULL(pEntry);
    // Every fill counts, a name that takes another's slot too, so that
    // names that keep colliding make the slots grow.
    ++_takenNameSlots;
    slot.hash = hash;
    slot.index = index;
    slot.element = element;
    const std::string* pLocalName =
        _vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME).entry(pEntry->localNameId);
    // A hint without an entry matches nothing; the rest of it is set with
    // its entry.
    slot.localName.pValue = nullptr;
    if (pLocalName)
        slot.localName.set(pLocalName, pEntry->localNameId);
    slot.pNamespaceURI =
        _vocabulary.vocabulary(DocumentVocabulary::NAMESPACE_NAME).entry(pEntry->namespaceId);
    slot.pPrefix = _vocabulary.vocabulary(DocumentVocabulary::PREFIX).entry(pEntry->prefixId);
    slot.value.pValue = nullptr;
    for (ValueHint& text : slot.texts)
        text.pValue = nullptr;
    if (!pLocalName || !slot.pNamespaceURI || !slot.pPrefix)
        slot.index = 0;
}

void FastInfosetWriter::clearNameSlots()
{
    // A slot of index 0 is free, whatever else it still holds: its other
    // fields are read only once it is filled again, so only their number
    // changing writes every slot over.
    const std::size_t count = 2 * _nameSlotCount;
    if (_nameSlots.size() == count)
    {
        for (NameSlot& slot : _nameSlots)
            slot.index = 0;
    }
    else
        _nameSlots.assign(count, NameSlot());
    _takenNameSlots = 0;
    _pPreviousName = nullptr;
    _pEndedName = nullptr;
    _openNames.assign(_openNames.size(), nullptr);
}

void FastInfosetWriter::renewTables()
{
    clearNameSlots();
    // The hash tables the writer makes look octets up in place.
    for (int id = DocumentVocabulary::PREFIX; id <= DocumentVocabulary::CHARACTER_CONTENT_CHUNK; ++id)
    {
        Vocabulary<std::string>& table = _vocabulary.vocabulary(static_cast<DocumentVocabulary::ID>(id));
        _hashTables[id] = typeid(table) == typeid(HashVocabulary<std::string>)
                              ? static_cast<HashVocabulary<std::string>*>(&table)
                              : nullptr;
    }
    _tablesGeneration = _vocabulary.generation();
}

unsigned FastInfosetWriter::writeIdentifyingStringOrIndex(const std::string& value, DocumentVocabulary::ID id)
{
    checkPosition(0, 0, "Illegal startposition for an writeIdentifyingString");
    bool found = false;
    unsigned idx = 0;
    refreshTables();
    if (HashVocabulary<std::string>* pTable = _hashTables[id])
    {
        const std::string* pEntry = nullptr;
        idx = pTable->indexOctets(value.data(), value.size(), found, pEntry);
    }
    else
        idx = _vocabulary.index(id, value, found);
    writeIdentifyingField(found, idx, value);
    return idx;
}

void FastInfosetWriter::writeIdentifyingField(bool found, unsigned index, const std::string& value)
{
    // The bit and the integer or length from bit 1 in one field where the
    // format has one for them.
    UInt64 bits = 0;
    int count = 0;
    if (found
            ? FieldForms::integerField(1, index, bits, count)
            : !value.empty() && FieldForms::lengthField(1, static_cast<unsigned>(value.size()), bits, count))
    {
        _writer.write((static_cast<UInt64>(found) << count) | bits, 1 + count);
        if (!found)
            _writer.write(value.data(), static_cast<unsigned>(value.size()));
        return;
    }
    _writer.write(found);
    if (found)
        Encoder::integer(_writer, index);
    else
        Encoder::nonEmptyOctetString(_writer, value);
}

void FastInfosetWriter::writeNonIdentifyingStringOrIndex(const std::string& value, DocumentVocabulary::ID id)
{
    writeNonIdentifyingStringOrIndex(value.data(), value.size(), id, 0, 0);
}

void FastInfosetWriter::writeNonIdentifyingStringOrIndex(const char* data, std::size_t length,
                                                         DocumentVocabulary::ID id, unsigned lead,
                                                         int leadCount, ValueHint* pHint, const UInt32* pHash)
{
    // The lead bits, the index or literal bits and the length go out as
    // one field where the format allows.
    int pos = (_writer.bitPos() + leadCount) % 8;
    if (pos != 0 && pos != 2)
        throwPositionError("Illegal startposition for a NonIdentifyingStringOrIndex value");
    bool indexable = length <= static_cast<unsigned>(_maxIndexedStringLength);
    bool found = false;
    unsigned idx = 0;
    if (indexable)
    {
        const std::string* pEntry = nullptr;
        idx = indexValue(id, data, length, found, pEntry, pHash);
        if (pHint && pEntry)
            pHint->set(pEntry, idx);
    }
    UInt64 bits = 0;
    int count = 0;
    if (found && FieldForms::integerField(pos + 1, idx, bits, count))
    {
        _writer.write((((static_cast<UInt64>(lead) << 1) | 1) << count) | bits, leadCount + 1 + count);
        return;
    }
    if (found || inCDATA() || length == 0)
    {
        // Index zero, CDATA text and the refusal of an empty literal.
        if (leadCount > 0)
            _writer.write(static_cast<UInt64>(lead), leadCount);
        _writer.write(found);
        if (found)
            Encoder::integer(_writer, idx);
        else
        {
            _writer.write(indexable);
            writeEncodedCharacterString(std::string(data, length), inCDATA() ? 10 : 0);
        }
        return;
    }
    // Not found, the indexing bit, UTF-8 (00) and the length from position pos + 4.
    UInt64 head = (((static_cast<UInt64>(lead) << 2) | (indexable ? 1 : 0)) << 2);
    FieldForms::lengthField(pos + 4, static_cast<unsigned>(length), bits, count);
    _writer.write((head << count) | bits, leadCount + 4 + count);
    _writer.write(data, static_cast<unsigned>(length));
}

unsigned FastInfosetWriter::indexValue(DocumentVocabulary::ID id, const char* data, std::size_t length,
                                       bool& found, const std::string*& pEntry, const UInt32* pHash)
{
    // The hash tables the writer makes look the octets up in place; other
    // tables are given a string.
    refreshTables();
    if (HashVocabulary<std::string>* pTable = _hashTables[id])
        return pHash ? pTable->indexOctets(data, length, *pHash, found, pEntry)
                     : pTable->indexOctets(data, length, found, pEntry);
    Vocabulary<std::string>& table = _vocabulary.vocabulary(id);
    unsigned idx = table.index(std::string(data, length), found);
    pEntry = table.entry(idx);
    return idx;
}

void FastInfosetWriter::writeNonIdentifyingStringOrIndex(const Encoding& encoding, DocumentVocabulary::ID id)
{
    checkPosition(0, 2, "Illegal startposition for a NonIdentifyingStringOrIndex value");
    const std::string& text = encoding.content();
    bool textual = encoding.type() == 0 || encoding.type() == 10;
    bool indexable =
        textual && static_cast<unsigned>(text.size()) <= static_cast<unsigned>(_maxIndexedStringLength);
    bool found = false;
    unsigned idx = indexable ? _vocabulary.index(id, text, found) : 0;
    _writer.write(found);
    if (found)
    {
        Encoder::integer(_writer, idx);
        return;
    }
    _writer.write(indexable);
    writeEncodedCharacterString(encoding);
}

void FastInfosetWriter::writeEncodedCharacterString(const std::string& value, unsigned algorithm)
{
    checkPosition(2, 4, "Illegal startposition for a writeEncodedCharacterString");
    if (algorithm == 0)
    {
        _writer.writeBits(2, false);
        Encoder::nonEmptyOctetString(_writer, value);
        return;
    }
    _writer.writeBits(2, true);
    Encoder::integer(_writer, algorithm);
    _encodings.encode(algorithm, _writer, value);
}

void FastInfosetWriter::writeEncodedCharacterString(const Encoding& encoding)
{
    checkPosition(2, 4, "Illegal startposition for a writeEncodedCharacterString");
    if (encoding.type() == 0)
    {
        _writer.writeBits(2, false);
        Encoder::nonEmptyOctetString(_writer, encoding.content());
        return;
    }
    _writer.writeBits(2, true);
    Encoder::integer(_writer, encoding.type());
    encoding.write(_writer);
}

} // namespace FastInfoset
} // namespace Kivo
