#ifndef KIVO_BUFFER_H
#define KIVO_BUFFER_H

#include "kivo/bugcheck.h"

#include <cstddef>

namespace Kivo
{

// A fixed-size array on the heap, freed with its owner. Indexing is checked
// in every build: an index past the end is an assertion violation.
template <class T> class Buffer
{
public:
    explicit Buffer(std::size_t size) : _size(size), _pData(new T[size]) {}
    ~Buffer() { delete[] _pData; }

    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    std::size_t size() const { return _size; }

    T* begin() { return _pData; }
    const T* begin() const { return _pData; }
    T* end() { return _pData + _size; }
    const T* end() const { return _pData + _size; }

    T& operator[](std::size_t index)
    {
        KIVO_ASSERT(index < _size);
        return _pData[index];
    }

    const T& operator[](std::size_t index) const
    {
        KIVO_ASSERT(index < _size);
        return _pData[index];
    }

private:
    std::size_t _size;
    T* _pData;
};

} // namespace Kivo

#endif
