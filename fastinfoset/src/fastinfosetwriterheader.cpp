// The header of a Fast Infoset document as the writer writes it: the
// initial vocabulary a reader cannot know beforehand (what the document's
// vocabulary holds beyond the external or a fresh one), and the notations
// and unparsed entities declared before the document.

#include "kivo/fastinfoset/fastinfosetwriter.h"

#include "kivo/fastinfoset/encoder.h"

namespace Kivo
{
namespace FastInfoset
{

namespace
{

// Whether table holds an entry that base lacks.
template <class T> bool holdsMore(const Vocabulary<T>& table, const Vocabulary<T>& base)
{
    // Mostly the table holds what base holds, entry for entry: seen so
    // without looking each entry up.
    const unsigned size = table.size();
    if (size <= base.size())
    {
        // The entries as stored, without a virtual call each.
        auto sameAt = [&](unsigned i)
        {
            const T* pEntry = table.entry(i);
            const T* pBase = base.entry(i);
            return pEntry && pBase ? *pEntry == *pBase : table.value(i) == base.value(i);
        };
        unsigned same = 0;
        while (same < size && sameAt(same))
            ++same;
        if (same == size)
            return false;
    }
    for (unsigned i = 0; i < size; ++i)
    {
        bool found = false;
        base.exists(table.value(i), found);
        if (!found)
            return true;
    }
    return false;
}

// Whether vocabulary holds alphabets or entries that base lacks.
bool holdsMore(const DocumentVocabulary& vocabulary, const DocumentVocabulary& base)
{
    if (vocabulary.restrictedAlphabets().alphabets().size() > base.restrictedAlphabets().alphabets().size() ||
        holdsMore(vocabulary.elementVocabulary(), base.elementVocabulary()) ||
        holdsMore(vocabulary.attributeVocabulary(), base.attributeVocabulary()))
        return true;
    for (int id = DocumentVocabulary::PREFIX; id <= DocumentVocabulary::CHARACTER_CONTENT_CHUNK; ++id)
    {
        auto table = static_cast<DocumentVocabulary::ID>(id);
        if (holdsMore(vocabulary.vocabulary(table), base.vocabulary(table)))
            return true;
    }
    return false;
}

// The string tables of the initial vocabulary in the order the format lists
// them (content chunks before other strings).
const DocumentVocabulary::ID LITERAL_TABLES[] = {
    DocumentVocabulary::PREFIX, DocumentVocabulary::NAMESPACE_NAME, DocumentVocabulary::LOCAL_NAME,
    DocumentVocabulary::OTHER_NCNAME, DocumentVocabulary::OTHER_URI};
const DocumentVocabulary::ID ENCODED_TABLES[] = {DocumentVocabulary::ATTRIBUTE_VALUE,
                                                 DocumentVocabulary::CHARACTER_CONTENT_CHUNK,
                                                 DocumentVocabulary::OTHER_STRING};

} // namespace

void FastInfosetWriter::writeHeader()
{
    Encoder::documentPreHeader(_writer, _writeXMLDeclaration);
    // The initial vocabulary is what the document's vocabulary holds beyond
    // the external one, or beyond a fresh one; it is worked out only when
    // there is some.
    static const DocumentVocabulary FRESH(DocumentVocabulary::VOC_HASH);
    const DocumentVocabulary& base = _externalVocabularyURI.empty() ? FRESH : *_pExternalVocabulary;
    // A vocabulary that holds what a reset left holds what a fresh one does,
    // unless alphabets were added.
    bool hasInitial =
        !_externalVocabularyURI.empty() ||
        (_vocabulary.holdsOnlyWhatResetLeft() ? _vocabulary.restrictedAlphabets().alphabets().size() >
                                                    base.restrictedAlphabets().alphabets().size()
                                              : holdsMore(_vocabulary, base));

    _writer.write(false); // additional data
    _writer.write(hasInitial);
    _writer.write(!_notations.empty());
    _writer.write(!_unparsedEntities.empty());
    _writer.writeBits(3, false); // character encoding scheme, standalone, version
    if (hasInitial)
        writeInitialVocabulary(_vocabulary - base);
    if (!_notations.empty())
        writeNotations();
    if (!_unparsedEntities.empty())
        writeUnparsedEntities();
}

void FastInfosetWriter::writeInitialVocabulary(const DocumentVocabulary& initial)
{
    _writer.writeBits(3, false);
    _writer.write(!_externalVocabularyURI.empty());
    _writer.write(!initial.restrictedAlphabets().alphabets().empty());
    _writer.write(false); // encoding algorithms
    for (auto id : LITERAL_TABLES)
        _writer.write(!initial.vocabulary(id).empty());
    for (auto id : ENCODED_TABLES)
        _writer.write(!initial.vocabulary(id).empty());
    _writer.write(!initial.elementVocabulary().empty());
    _writer.write(!initial.attributeVocabulary().empty());

    if (!_externalVocabularyURI.empty())
    {
        _writer.write(false);
        Encoder::nonEmptyOctetString(_writer, _externalVocabularyURI);
    }
    if (!initial.restrictedAlphabets().alphabets().empty())
        writeRestrictedAlphabets(initial.restrictedAlphabets());
    for (auto id : LITERAL_TABLES)
        if (!initial.vocabulary(id).empty())
            writeVocabulary(initial.vocabulary(id));
    for (auto id : ENCODED_TABLES)
        if (!initial.vocabulary(id).empty())
            writeEncodedVocabulary(initial.vocabulary(id));
    if (!initial.elementVocabulary().empty())
        writeNameSurrogates(initial.elementVocabulary());
    if (!initial.attributeVocabulary().empty())
        writeNameSurrogates(initial.attributeVocabulary());
}

void FastInfosetWriter::writeRestrictedAlphabets(const DocumentRestrictedAlphabet& alphabets)
{
    Encoder::lengthOfSequence(_writer, static_cast<unsigned>(alphabets.alphabets().size()));
    for (const auto& alphabet : alphabets.alphabets())
    {
        _writer.write(false);
        Encoder::nonEmptyOctetString(_writer, alphabet.characters());
    }
}

void FastInfosetWriter::writeVocabulary(const Vocabulary<std::string>& table)
{
    Encoder::lengthOfSequence(_writer, table.size());
    for (unsigned i = 0; i < table.size(); ++i)
    {
        _writer.write(false);
        Encoder::nonEmptyOctetString(_writer, table.value(i));
    }
}

void FastInfosetWriter::writeEncodedVocabulary(const Vocabulary<std::string>& table)
{
    Encoder::lengthOfSequence(_writer, table.size());
    for (unsigned i = 0; i < table.size(); ++i)
    {
        _writer.writeBits(2, false);
        writeEncodedCharacterString(table.value(i), 0);
    }
}

void FastInfosetWriter::writeNameSurrogates(const Vocabulary<QualifiedNameEntry>& table)
{
    Encoder::lengthOfSequence(_writer, table.size());
    for (unsigned i = 0; i < table.size(); ++i)
    {
        const QualifiedNameEntry& entry = table.value(i);
        _writer.writeBits(6, false);
        _writer.write(entry.prefixId != 0);
        _writer.write(entry.namespaceId != 0);
        if (entry.prefixId != 0)
            writeNameIndex(entry.prefixId);
        if (entry.namespaceId != 0)
            writeNameIndex(entry.namespaceId);
        writeNameIndex(entry.localNameId);
    }
}

void FastInfosetWriter::writeNameIndex(unsigned index)
{
    _writer.write(true);
    Encoder::integer(_writer, index);
}

void FastInfosetWriter::writeNotations()
{
    for (const auto& n : _notations)
    {
        _writer.write(static_cast<unsigned char>(0x30), 6); // 110000
        checkPosition(6, 6, "Illegal startposition for a Notation value");
        _writer.writeBits(2, true);
        writeIdentifyingStringOrIndex(n.getName(), DocumentVocabulary::OTHER_NCNAME);
        writeIdentifyingStringOrIndex(n.getSystemId(), DocumentVocabulary::OTHER_URI);
        writeIdentifyingStringOrIndex(n.getPublicId(), DocumentVocabulary::OTHER_URI);
    }
    _writer.write(static_cast<unsigned char>(0xF0), 8);
}

void FastInfosetWriter::writeUnparsedEntities()
{
    for (const auto& e : _unparsedEntities)
    {
        _writer.write(static_cast<unsigned char>(0x68), 7); // 1101000
        checkPosition(7, 7, "Illegal startposition for an UnparsedEntity value");
        _writer.write(true);
        writeIdentifyingStringOrIndex(e.getName(), DocumentVocabulary::OTHER_NCNAME);
        writeIdentifyingStringOrIndex(e.getSystemId(), DocumentVocabulary::OTHER_URI);
        writeIdentifyingStringOrIndex(e.getPublicId(), DocumentVocabulary::OTHER_URI);
        writeIdentifyingStringOrIndex(e.getNotationName(), DocumentVocabulary::OTHER_NCNAME);
    }
    _writer.write(static_cast<unsigned char>(0xF0), 8);
}

} // namespace FastInfoset
} // namespace Kivo
