#ifndef KIVO_XSD_TYPES_RECURSIONGUARD_H
#define KIVO_XSD_TYPES_RECURSIONGUARD_H

#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

// Marks a model object as being expanded on this thread for the guard's
// lifetime. Walks that follow references (base types, group references) use
// it to notice that they have come back to an object they are still inside,
// which only a cyclic schema can cause, instead of recursing without end.
class RecursionGuard
{
public:
    explicit RecursionGuard(const void* pObject);
    ~RecursionGuard();

    RecursionGuard(const RecursionGuard&) = delete;
    RecursionGuard& operator=(const RecursionGuard&) = delete;

    // True when the object was being expanded already.
    bool recursive() const { return _recursive; }

private:
    static std::vector<const void*>& active();

    bool _recursive;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
