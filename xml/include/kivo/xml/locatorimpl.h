#ifndef KIVO_XML_LOCATORIMPL_H
#define KIVO_XML_LOCATORIMPL_H

#include "kivo/xml/locator.h"

namespace Kivo
{
namespace XML
{

// A position held as values: a snapshot of another locator, or "no
// position" (empty ids, line 0, column 0) when default-constructed.
class LocatorImpl : public Locator
{
public:
    LocatorImpl();
    explicit LocatorImpl(const Locator& loc);
    LocatorImpl(const LocatorImpl& loc);
    ~LocatorImpl() override;
    LocatorImpl& operator=(const Locator& loc);
    LocatorImpl& operator=(const LocatorImpl& loc);

    XMLString getPublicId() const override;
    XMLString getSystemId() const override;
    int getLineNumber() const override;
    int getColumnNumber() const override;

    void setPublicId(const XMLString& publicId);
    void setSystemId(const XMLString& systemId);
    void setLineNumber(int lineNumber);
    void setColumnNumber(int columnNumber);

private:
    XMLString _publicId;
    XMLString _systemId;
    int _lineNumber;
    int _columnNumber;
};

} // namespace XML
} // namespace Kivo

#endif
