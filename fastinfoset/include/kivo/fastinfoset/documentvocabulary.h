#ifndef KIVO_FASTINFOSET_DOCUMENTVOCABULARY_H
#define KIVO_FASTINFOSET_DOCUMENTVOCABULARY_H

#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/decodingalgorithm.h"
#include "kivo/fastinfoset/documentrestrictedalphabet.h"
#include "kivo/fastinfoset/encodingalgorithm.h"
#include "kivo/fastinfoset/qualifiednameentry.h"
#include "kivo/fastinfoset/vocabulary.h"

#include <memory>
#include <string>
#include <vector>

namespace Kivo
{
namespace FastInfoset
{

// Every table of one document: the string tables, the element and attribute
// name-surrogate tables, the restricted alphabets, the algorithm tables and
// the URI of the external vocabulary it stands for (empty when none).
class DocumentVocabulary
{
public:
    enum VocabularyImpl
    {
        VOC_HASH = 0,
        VOC_MAP = 1,
        VOC_VECTOR = 2
    };

    enum ID
    {
        RESTRICTED_ALPHABET = 0,
        ENCODING_ALGORITHM = 1,
        PREFIX = 2,
        NAMESPACE_NAME = 3,
        LOCAL_NAME = 4,
        OTHER_NCNAME = 5,
        OTHER_URI = 6,
        ATTRIBUTE_VALUE = 7,
        OTHER_STRING = 8,
        CHARACTER_CONTENT_CHUNK = 9,
        ELEMENT_NAME = 10,
        ATTRIBUTE_NAME = 11
    };

    // The formats of an encoded character string.
    enum CharacterStringFormat
    {
        UTF8 = 0,
        UTF16 = 1,
        RESTRICTEDALPHABET = 2,
        ENCODINGALGORITHM = 3
    };

    static const std::string XML_NAMESPACE;

    explicit DocumentVocabulary(VocabularyImpl impl = VOC_HASH);
    DocumentVocabulary(const std::string& uri, VocabularyImpl impl);
    DocumentVocabulary(const DocumentVocabulary& other);
    ~DocumentVocabulary();
    DocumentVocabulary& operator=(const DocumentVocabulary& other);

    // The entries of this vocabulary that other lacks: the initial
    // vocabulary a writer sends beyond other.
    DocumentVocabulary operator-(const DocumentVocabulary& other) const;

    unsigned index(ID id, const std::string& value, bool& found);
    unsigned exists(ID id, const std::string& value, bool& found) const;
    const std::string& value(ID id, unsigned idx) const;
    // Inline: readers look a table up for every name and value.
    Vocabulary<std::string>& vocabulary(ID id)
    {
        checkId(id);
        KIVO_ASSERT_NOT_NULL(_vocabularies[id]);
        return *_vocabularies[id];
    }
    const Vocabulary<std::string>& vocabulary(ID id) const
    {
        checkId(id);
        KIVO_ASSERT_NOT_NULL(_vocabularies[id]);
        return *_vocabularies[id];
    }
    // The string tables by ID (null for the alphabet and algorithm IDs),
    // still owned by this vocabulary.
    std::vector<Vocabulary<std::string>*> vocabularies() const;
    Vocabulary<QualifiedNameEntry>& elementVocabulary();
    const Vocabulary<QualifiedNameEntry>& elementVocabulary() const;
    Vocabulary<QualifiedNameEntry>& attributeVocabulary();
    const Vocabulary<QualifiedNameEntry>& attributeVocabulary() const;
    DocumentRestrictedAlphabet& restrictedAlphabets() { return _alphabets; }
    const DocumentRestrictedAlphabet& restrictedAlphabets() const { return _alphabets; }
    EncodingAlgorithm& encodings() { return _encodings; }
    DecodingAlgorithm& decodings() { return _decodings; }
    const DecodingAlgorithm& decodings() const { return _decodings; }

    VocabularyImpl impl() const { return _impl; }
    // Changes whenever a table is replaced (reset, initialize, assignment),
    // never to a value it had: while it stays, entries only get added and
    // references to them stay valid, which look-up caches rely on.
    UInt64 generation() const { return _generation; }
    const std::string& getURI() const { return _uri; }
    void setURI(const std::string& uri) { _uri = uri; }

    // Replaces table id by voc, which the vocabulary then owns.
    void initialize(ID id, Vocabulary<std::string>* voc);
    // Adds "xml" and its namespace name at index 1 of their tables.
    void init();
    // Rebuilds every table with only its placeholder and the built-in entries;
    // alphabets, algorithm tables, implementation and URI stay.
    void reset();

private:
    // The parser keeps an external vocabulary that stays without tables
    // until one is given; the writer asks whether its vocabulary holds
    // more than a new one.
    friend class FastInfosetParser;
    friend class FastInfosetWriter;

    // Whether the tables hold what the last reset() left, and no more: the
    // same tables, none of them changed since.
    bool holdsOnlyWhatResetLeft() const
    {
        return _resetGeneration == _generation && tableChanges() == _resetChanges;
    }
    UInt64 tableChanges() const;

    enum DontInitialize
    {
        DONT_INITIALIZE
    };
    explicit DocumentVocabulary(DontInitialize);

    template <template <class> class Table> void initVocabularies();
    // Whether the tables are the ones a reset makes, of the kind Table.
    template <template <class> class Table> bool holdsTablesOf() const;
    // Empties tables of the kind Table in place; false when they are not
    // all of that kind.
    template <template <class> class Table> bool clearVocabularies();
    template <template <class> class Table> void resetVocabularies();
    // reset() of a reader's tables that still hold what the last one left,
    // by cutting them back to it; false (nothing done) otherwise.
    bool cutBackToReset();
    void clear();
    void copy(const DocumentVocabulary& other);
    static void checkId(ID id) { KIVO_ASSERT(id > ENCODING_ALGORITHM && id < ELEMENT_NAME); }
    void renew();
    // A vocabulary destroyed hands its tables to the next one made on the
    // same thread, which empties them: see the source.
    void giveSpareTables();
    bool takeSpareTables();
    // Puts hash tables that a reset made back as it left them; false
    // (with the tables in any state) when they are not such tables or
    // lack its mark.
    bool restoreHashTables();
    // Marks the hash tables a reset made as it leaves them.
    void markHashTables();

    VocabularyImpl _impl;
    std::vector<std::unique_ptr<Vocabulary<std::string>>> _vocabularies;
    DocumentRestrictedAlphabet _alphabets;
    EncodingAlgorithm _encodings;
    DecodingAlgorithm _decodings;
    std::unique_ptr<Vocabulary<QualifiedNameEntry>> _pElementVocabulary;
    std::unique_ptr<Vocabulary<QualifiedNameEntry>> _pAttributeVocabulary;
    std::string _uri;
    UInt64 _generation = 0;
    // The generation and the tables' changes that reset() left.
    UInt64 _resetGeneration = 0;
    UInt64 _resetChanges = 0;
    // Whether the tables are the ones a reset made (none given by
    // initialize()), so that emptied they are a new vocabulary's and may
    // be handed on.
    bool _ownTables = false;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
