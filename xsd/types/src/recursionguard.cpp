#include "recursionguard.h"

#include <algorithm>

namespace Kivo {
namespace XSD {
namespace Types {

RecursionGuard::RecursionGuard(const void* pObject)
{
    std::vector<const void*>& stack = active();
    _recursive = std::find(stack.begin(), stack.end(), pObject) != stack.end();
    if (!_recursive)
        stack.push_back(pObject);
}

RecursionGuard::~RecursionGuard()
{
    if (!_recursive)
        active().pop_back();
}

std::vector<const void*>& RecursionGuard::active()
{
    // One stack per thread: the model may be walked by several threads.
    thread_local std::vector<const void*> stack;
    return stack;
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
