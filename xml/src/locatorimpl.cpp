/*
 * Stores a document position as plain values. Copying from another Locator reads its getters once,
 * so the result is a snapshot that does not follow the original when that moves on.
 */
#include "kivo/xml/locatorimpl.h"

namespace Kivo
{
namespace XML
{

LocatorImpl::LocatorImpl() : _lineNumber(0), _columnNumber(0) {}

LocatorImpl::LocatorImpl(const Locator& loc)
    : _publicId(loc.getPublicId()), _systemId(loc.getSystemId()), _lineNumber(loc.getLineNumber()),
      _columnNumber(loc.getColumnNumber())
{
}

// The constructor from Locator does not count as a copy constructor, so this one is declared
// separately and copies the members directly.
LocatorImpl::LocatorImpl(const LocatorImpl& loc) = default;

LocatorImpl::~LocatorImpl() = default;

LocatorImpl& LocatorImpl::operator=(const Locator& loc)
{
    if (&loc != this)
    {
        _publicId = loc.getPublicId();
        _systemId = loc.getSystemId();
        _lineNumber = loc.getLineNumber();
        _columnNumber = loc.getColumnNumber();
    }
    return *this;
}

LocatorImpl& LocatorImpl::operator=(const LocatorImpl& loc)
{
    // The cast selects the overload for Locator; without it this operator would call itself
    // without end.
    return operator=(static_cast<const Locator&>(loc));
}

XMLString LocatorImpl::getPublicId() const
{
    return _publicId;
}

XMLString LocatorImpl::getSystemId() const
{
    return _systemId;
}

int LocatorImpl::getLineNumber() const
{
    return _lineNumber;
}

int LocatorImpl::getColumnNumber() const
{
    return _columnNumber;
}

void LocatorImpl::setPublicId(const XMLString& publicId)
{
    _publicId = publicId;
}

void LocatorImpl::setSystemId(const XMLString& systemId)
{
    _systemId = systemId;
}

void LocatorImpl::setLineNumber(int lineNumber)
{
    _lineNumber = lineNumber;
}

void LocatorImpl::setColumnNumber(int columnNumber)
{
    _columnNumber = columnNumber;
}

} // namespace XML
} // namespace Kivo
