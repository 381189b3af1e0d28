/*
 * Keeps each distinct entry twice: as a key of the ordered map, which gives its index, and in the
 * inherited _index, which gives the entry back by index. index() extends both together, so the
 * map's size is the next free index. The public constructor and clear() put the placeholder T() in
 * first, at index 0.
 */
#ifndef KIVO_FASTINFOSET_MAPVOCABULARY_H
#define KIVO_FASTINFOSET_MAPVOCABULARY_H

#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/vocabulary.h"

#include <map>

namespace Kivo
{
namespace FastInfoset
{

// A vocabulary table over an ordered map from entry to index; no capacity limit.
template <class T> class MapVocabulary : public Vocabulary<T>
{
public:
    // The capacity is ignored; it keeps the constructors of all tables alike.
    explicit MapVocabulary(unsigned) : MapVocabulary()
    {
        bool found = false;
        index(T(), found);
    }
    MapVocabulary(const MapVocabulary& other) : Vocabulary<T>(other), _map(other._map) {}

    unsigned index(const T& value, bool& found) override
    {
        // The size is read before the insertion: with 3 entries held, a new one gets index 3. A
        // duplicate leaves the map unchanged and returns its old index.
        auto result = _map.insert(std::make_pair(value, static_cast<UInt32>(_map.size())));
        found = !result.second;
        if (result.second)
            this->_index.push_back(value);
        return result.first->second;
    }

    unsigned exists(const T& value, bool& found) const override
    {
        auto it = _map.find(value);
        found = it != _map.end();
        return found ? it->second : Vocabulary<T>::NOT_FOUND;
    }

    const T& value(unsigned idx) const override
    {
        KIVO_ASSERT(this->_index.size() > idx);
        return this->_index.at(idx);
    }
    unsigned size() const override { return static_cast<unsigned>(_map.size()); }
    bool empty() const override { return _map.empty(); }
    Vocabulary<T>* difference(const Vocabulary<T>& other) const override
    {
        return Vocabulary<T>::differenceInto(*this, other, std::unique_ptr<MapVocabulary>(new MapVocabulary));
    }
    Vocabulary<T>* clone() const override
    {
        std::unique_ptr<MapVocabulary> pCopy(new MapVocabulary);
        // Ascending order makes each entry's index in the copy the same as here.
        for (unsigned i = 0; i < size(); ++i)
        {
            bool found = false;
            pCopy->index(this->_index.at(i), found);
        }
        return pCopy.release();
    }

    void clear() override
    {
        _map.clear();
        this->_index.clear();
        bool found = false;
        index(T(), found);
    }

private:
    // Adds no placeholder, so clone() can fill the table from index 0.
    MapVocabulary() = default;

    std::map<T, UInt32> _map;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
