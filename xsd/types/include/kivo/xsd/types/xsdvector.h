#ifndef KIVO_XSD_TYPES_XSDVECTOR_H
#define KIVO_XSD_TYPES_XSDVECTOR_H

#include <vector>

namespace Kivo
{
namespace XSD
{
namespace Types
{

// The C++ form of an XML Schema list type: the items of one whitespace
// separated list value. Generated classes of simple content over a list type
// derive from it, so it has a virtual destructor.
template <class T> class XSDVector : public std::vector<T>
{
public:
    using std::vector<T>::vector;

    XSDVector() = default;
    XSDVector(const XSDVector&) = default;
    XSDVector(XSDVector&&) = default;
    XSDVector& operator=(const XSDVector&) = default;
    XSDVector& operator=(XSDVector&&) = default;
    virtual ~XSDVector() = default;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
