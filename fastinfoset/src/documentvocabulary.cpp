#include "kivo/fastinfoset/documentvocabulary.h"

#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/hashvocabulary.h"
#include "kivo/fastinfoset/mapvocabulary.h"
#include "kivo/fastinfoset/vectorvocabulary.h"
#include "kivo/threadspare.h"

#include <array>
#include <atomic>
#include <cstring>
#include <iterator>
#include <typeinfo>

namespace Kivo
{
namespace FastInfoset
{

const std::string DocumentVocabulary::XML_NAMESPACE("http://www.w3.org/XML/1998/namespace");

namespace
{

// Hash capacities of the string tables PREFIX to CHARACTER_CONTENT_CHUNK, and
// of the name-surrogate tables; all primes.
const unsigned STRING_CAPACITIES[] = {251, 251, 40009, 40009, 19, 40009, 19, 65521};
const unsigned NAME_CAPACITY = 10009;

// The tables of a vocabulary destroyed on this thread, kept for the next
// one made here: a writer or a parser made for every small document would
// otherwise allocate and free twelve tables each time. One set of each
// kind of table is kept; they go with the thread.
struct SpareTables
{
    std::vector<std::unique_ptr<Vocabulary<std::string>>> strings;
    std::unique_ptr<Vocabulary<QualifiedNameEntry>> elements;
    std::unique_ptr<Vocabulary<QualifiedNameEntry>> attributes;
    bool held = false;
};

const std::size_t TABLE_KINDS = 3;

// The thread's spare of the kind, made (when create) by a vocabulary being
// made, so that one being destroyed never allocates.
SpareTables* spareTables(DocumentVocabulary::VocabularyImpl impl, bool create)
{
    if (std::size_t(impl) >= TABLE_KINDS)
        return nullptr;
    // Each kind says itself whether it holds tables.
    auto* pSpares = ThreadSpare<std::array<SpareTables, TABLE_KINDS>>::of(create);
    return pSpares ? &pSpares->parts[impl] : nullptr;
}

// Tables holding more entries than this are not kept, so that a spare
// does not keep the room of a large document.
const unsigned MAX_SPARE_ENTRIES = 256;

template <class T> std::unique_ptr<Vocabulary<T>> cloneOf(const std::unique_ptr<Vocabulary<T>>& p)
{
    return std::unique_ptr<Vocabulary<T>>(p ? p->clone() : nullptr);
}

} // namespace

DocumentVocabulary::DocumentVocabulary(VocabularyImpl impl) : _impl(impl)
{
    reset();
}

DocumentVocabulary::DocumentVocabulary(const std::string& uri, VocabularyImpl impl) : _impl(impl), _uri(uri)
{
    reset();
}

DocumentVocabulary::DocumentVocabulary(const DocumentVocabulary& other) : _impl(other._impl)
{
    copy(other);
}

DocumentVocabulary::DocumentVocabulary(DontInitialize) : _impl(VOC_HASH)
{
    renew();
}

DocumentVocabulary::~DocumentVocabulary()
{
    giveSpareTables();
}

DocumentVocabulary& DocumentVocabulary::operator=(const DocumentVocabulary& other)
{
    if (this != &other)
    {
        clear();
        copy(other);
    }
    return *this;
}

DocumentVocabulary DocumentVocabulary::operator-(const DocumentVocabulary& doc) const
{
    DocumentVocabulary result(DONT_INITIALIZE);
    result._impl = _impl;
    auto itDoc = doc._vocabularies.begin();
    for (auto it = _vocabularies.begin(); it != _vocabularies.end(); ++it, ++itDoc)
    {
        KIVO_ASSERT(itDoc != doc._vocabularies.end());
        if (!*it)
            result._vocabularies.emplace_back();
        else if (!*itDoc)
            result._vocabularies.emplace_back((*it)->clone());
        else
            result._vocabularies.emplace_back((*it)->difference(**itDoc));
    }
    result._alphabets = _alphabets - doc._alphabets;
    result._pElementVocabulary.reset(elementVocabulary().difference(doc.elementVocabulary()));
    result._pAttributeVocabulary.reset(attributeVocabulary().difference(doc.attributeVocabulary()));
    return result;
}

unsigned DocumentVocabulary::index(ID id, const std::string& value, bool& found)
{
    return vocabulary(id).index(value, found);
}

unsigned DocumentVocabulary::exists(ID id, const std::string& value, bool& found) const
{
    return vocabulary(id).exists(value, found);
}

const std::string& DocumentVocabulary::value(ID id, unsigned idx) const
{
    return vocabulary(id).value(idx);
}

Vocabulary<QualifiedNameEntry>& DocumentVocabulary::elementVocabulary()
{
    KIVO_ASSERT_NOT_NULL(_pElementVocabulary);
    return *_pElementVocabulary;
}

const Vocabulary<QualifiedNameEntry>& DocumentVocabulary::elementVocabulary() const
{
    KIVO_ASSERT_NOT_NULL(_pElementVocabulary);
    return *_pElementVocabulary;
}

Vocabulary<QualifiedNameEntry>& DocumentVocabulary::attributeVocabulary()
{
    KIVO_ASSERT_NOT_NULL(_pAttributeVocabulary);
    return *_pAttributeVocabulary;
}

const Vocabulary<QualifiedNameEntry>& DocumentVocabulary::attributeVocabulary() const
{
    KIVO_ASSERT_NOT_NULL(_pAttributeVocabulary);
    return *_pAttributeVocabulary;
}

std::vector<Vocabulary<std::string>*> DocumentVocabulary::vocabularies() const
{
    std::vector<Vocabulary<std::string>*> tables;
    tables.reserve(_vocabularies.size());
    for (const auto& p : _vocabularies)
        tables.push_back(p.get());
    return tables;
}

void DocumentVocabulary::initialize(ID id, Vocabulary<std::string>* voc)
{
    std::unique_ptr<Vocabulary<std::string>> table(voc);
    checkId(id);
    _vocabularies[id] = std::move(table);
    _ownTables = false;
    renew();
}

void DocumentVocabulary::init()
{
    bool found = false;
    unsigned prefix = index(PREFIX, "xml", found);
    KIVO_ASSERT(prefix == 1);
    unsigned ns = index(NAMESPACE_NAME, XML_NAMESPACE, found);
    KIVO_ASSERT(ns == 1);
}

template <template <class> class Table> void DocumentVocabulary::initVocabularies()
{
    _ownTables = true;
    _pElementVocabulary = std::make_unique<Table<QualifiedNameEntry>>(NAME_CAPACITY);
    _pAttributeVocabulary = std::make_unique<Table<QualifiedNameEntry>>(NAME_CAPACITY);
    for (unsigned capacity : STRING_CAPACITIES)
        _vocabularies.push_back(std::make_unique<Table<std::string>>(capacity));
}

template <template <class> class Table> bool DocumentVocabulary::holdsTablesOf() const
{
    if (_vocabularies.size() != 2 + std::size(STRING_CAPACITIES) || _vocabularies[0] || _vocabularies[1] ||
        !_pElementVocabulary || typeid(*_pElementVocabulary) != typeid(Table<QualifiedNameEntry>) ||
        !_pAttributeVocabulary || typeid(*_pAttributeVocabulary) != typeid(Table<QualifiedNameEntry>))
        return false;
    for (std::size_t k = 2; k < _vocabularies.size(); ++k)
    {
        if (!_vocabularies[k] || typeid(*_vocabularies[k]) != typeid(Table<std::string>))
            return false;
    }
    return true;
}

template <template <class> class Table> bool DocumentVocabulary::clearVocabularies()
{
    // Only tables of the kind a reset makes are emptied in place.
    if (!holdsTablesOf<Table>())
        return false;
    renew();
    _pElementVocabulary->clear();
    _pAttributeVocabulary->clear();
    for (std::size_t k = 2; k < _vocabularies.size(); ++k)
        _vocabularies[k]->clear();
    return true;
}

template <template <class> class Table> void DocumentVocabulary::resetVocabularies()
{
    // A decoder resets its vocabulary for every document: the tables it
    // has are emptied rather than made anew, which saves allocating and
    // freeing them each time; a new one empties the tables of the last
    // one destroyed on the thread, when they are of its kind.
    if (!clearVocabularies<Table>() && !(takeSpareTables() && clearVocabularies<Table>()))
    {
        clear();
        _vocabularies.emplace_back();
        _vocabularies.emplace_back();
        initVocabularies<Table>();
    }
}

bool DocumentVocabulary::restoreHashTables()
{
    // Hash tables that a reset made hold what it left, marked after init();
    // a vocabulary made takes those of the last one destroyed on the thread.
    if (_impl != VOC_HASH || !(_ownTables || takeSpareTables()) || !holdsTablesOf<HashVocabulary>())
        return false;
    for (std::size_t k = 2; k < _vocabularies.size(); ++k)
    {
        if (!static_cast<HashVocabulary<std::string>&>(*_vocabularies[k]).restore())
            return false;
    }
    if (!static_cast<HashVocabulary<QualifiedNameEntry>&>(*_pElementVocabulary).restore() ||
        !static_cast<HashVocabulary<QualifiedNameEntry>&>(*_pAttributeVocabulary).restore())
        return false;
    renew();
    return true;
}

void DocumentVocabulary::markHashTables()
{
    if (_impl != VOC_HASH || !_ownTables || !holdsTablesOf<HashVocabulary>())
        return;
    for (std::size_t k = 2; k < _vocabularies.size(); ++k)
        static_cast<HashVocabulary<std::string>&>(*_vocabularies[k]).markRestorePoint();
    static_cast<HashVocabulary<QualifiedNameEntry>&>(*_pElementVocabulary).markRestorePoint();
    static_cast<HashVocabulary<QualifiedNameEntry>&>(*_pAttributeVocabulary).markRestorePoint();
}

bool DocumentVocabulary::cutBackToReset()
{
    // A reader's tables only append: while they are the ones the last reset
    // made (the generation it left) and still begin with what it put in
    // them, cutting each back to that many entries is a reset, which then
    // costs what the last document added rather than emptying and filling
    // twelve tables anew.
    if (_impl != VOC_VECTOR || _generation != _resetGeneration || !_ownTables || !_pElementVocabulary ||
        !_pAttributeVocabulary || _vocabularies.size() != 2 + std::size(STRING_CAPACITIES))
        return false;
    const QualifiedNameEntry none;
    for (const auto* pNames : {_pElementVocabulary.get(), _pAttributeVocabulary.get()})
    {
        const QualifiedNameEntry* pFirst = pNames->entry(0);
        if (!pFirst || *pFirst != none)
            return false;
    }
    for (std::size_t k = 2; k < _vocabularies.size(); ++k)
    {
        const std::string* pFirst = _vocabularies[k]->entry(0);
        if (!pFirst || !pFirst->empty())
            return false;
    }
    const std::string* pXml = _vocabularies[PREFIX]->entry(1);
    const std::string* pXmlNamespace = _vocabularies[NAMESPACE_NAME]->entry(1);
    if (!pXml || pXml->size() != 3 || std::memcmp(pXml->data(), "xml", 3) != 0 || !pXmlNamespace ||
        *pXmlNamespace != XML_NAMESPACE)
        return false;
    renew();
    // Only the tables the last document added to are cut.
    auto cut = [](auto& table, unsigned keep)
    {
        if (table.entry(keep))
            table.truncate(keep);
    };
    cut(static_cast<VectorVocabulary<QualifiedNameEntry>&>(*_pElementVocabulary), 1);
    cut(static_cast<VectorVocabulary<QualifiedNameEntry>&>(*_pAttributeVocabulary), 1);
    for (std::size_t k = 2; k < _vocabularies.size(); ++k)
        cut(static_cast<VectorVocabulary<std::string>&>(*_vocabularies[k]),
            k == PREFIX || k == NAMESPACE_NAME ? 2 : 1);
    _resetGeneration = _generation;
    _resetChanges = tableChanges();
    return true;
}

void DocumentVocabulary::reset()
{
    // A writer's hash tables marked by the last reset are put back as it
    // left them, a reader's tables cut back to what it left, in place of
    // emptying them and adding the built-in entries again.
    if (restoreHashTables())
    {
        _resetGeneration = _generation;
        _resetChanges = tableChanges();
        return;
    }
    if (cutBackToReset())
        return;
    switch (_impl)
    {
    case VOC_MAP:
        resetVocabularies<MapVocabulary>();
        break;
    case VOC_VECTOR:
        resetVocabularies<VectorVocabulary>();
        break;
    default:
        resetVocabularies<HashVocabulary>();
        break;
    }
    init();
    markHashTables();
    _resetGeneration = _generation;
    _resetChanges = tableChanges();
}

UInt64 DocumentVocabulary::tableChanges() const
{
    // Each count only grows: their sum stays only while each does.
    UInt64 changes = 0;
    for (const auto& p : _vocabularies)
    {
        if (p)
            changes += p->changes();
    }
    if (_pElementVocabulary)
        changes += _pElementVocabulary->changes();
    if (_pAttributeVocabulary)
        changes += _pAttributeVocabulary->changes();
    return changes;
}

void DocumentVocabulary::renew()
{
    static std::atomic<UInt64> generations(0);
    _generation = ++generations;
}

void DocumentVocabulary::giveSpareTables()
{
    bool ofItsKind = false;
    switch (_impl)
    {
    case VOC_MAP:
        ofItsKind = holdsTablesOf<MapVocabulary>();
        break;
    case VOC_VECTOR:
        ofItsKind = holdsTablesOf<VectorVocabulary>();
        break;
    default:
        ofItsKind = holdsTablesOf<HashVocabulary>();
        break;
    }
    if (!_ownTables || !ofItsKind || _pElementVocabulary->size() > MAX_SPARE_ENTRIES ||
        _pAttributeVocabulary->size() > MAX_SPARE_ENTRIES)
        return;
    for (std::size_t k = 2; k < _vocabularies.size(); ++k)
    {
        if (_vocabularies[k]->size() > MAX_SPARE_ENTRIES)
            return;
    }
    SpareTables* pSpare = spareTables(_impl, false);
    if (!pSpare || pSpare->held)
        return;
    pSpare->strings.swap(_vocabularies);
    pSpare->elements = std::move(_pElementVocabulary);
    pSpare->attributes = std::move(_pAttributeVocabulary);
    pSpare->held = true;
    _ownTables = false;
}

bool DocumentVocabulary::takeSpareTables()
{
    // Only a vocabulary without tables takes them, of its own kind.
    if (!_vocabularies.empty() || _pElementVocabulary || _pAttributeVocabulary)
        return false;
    SpareTables* pSpare = spareTables(_impl, true);
    if (!pSpare || !pSpare->held)
        return false;
    _vocabularies.swap(pSpare->strings);
    _pElementVocabulary = std::move(pSpare->elements);
    _pAttributeVocabulary = std::move(pSpare->attributes);
    pSpare->held = false;
    _ownTables = true;
    return true;
}

void DocumentVocabulary::clear()
{
    renew();
    _ownTables = false;
    _vocabularies.clear();
    _pElementVocabulary.reset();
    _pAttributeVocabulary.reset();
}

void DocumentVocabulary::copy(const DocumentVocabulary& other)
{
    renew();
    _uri = other._uri;
    _impl = other._impl;
    _ownTables = other._ownTables;
    for (const auto& p : other._vocabularies)
        _vocabularies.push_back(cloneOf(p));
    _alphabets = other._alphabets;
    _encodings = other._encodings;
    _pElementVocabulary = cloneOf(other._pElementVocabulary);
    _pAttributeVocabulary = cloneOf(other._pAttributeVocabulary);
}

} // namespace FastInfoset
} // namespace Kivo
