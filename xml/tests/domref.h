#ifndef KIVO_XML_TESTS_DOMREF_H
#define KIVO_XML_TESTS_DOMREF_H

#include "kivo/autoptr.h"

namespace Kivo
{
namespace XML
{
namespace Testing
{

// An AutoPtr that passes as a plain pointer, so DOM calls in the tests
// read as they would in application code.
template <class C> class Ref : public AutoPtr<C>
{
public:
    using AutoPtr<C>::AutoPtr;
    using AutoPtr<C>::operator=;
    operator C*() const { return const_cast<C*>(AutoPtr<C>::get()); }
};

// Hands a new node to a call and gives up the creation reference after it.
template <class C> struct Fresh
{
    C* p;
    ~Fresh() { p->release(); }
    operator C*() const { return p; }
};

template <class C> Fresh<C> fresh(C* p)
{
    return Fresh<C>{p};
}

} // namespace Testing
} // namespace XML
} // namespace Kivo

#endif
