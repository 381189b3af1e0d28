#ifndef KIVO_XML_CONTEXTLOCATOR_H
#define KIVO_XML_CONTEXTLOCATOR_H

#include "kivo/xml/locator.h"

#include <expat.h>

namespace Kivo
{
namespace XML
{

// The position in one entity being read: its ids as copied from its input
// source, line and column from the expat parser that reads it (lines count
// from 1, columns from 0).
class ContextLocator : public Locator
{
public:
    ContextLocator(XML_Parser parser, const XMLString& publicId, const XMLString& systemId);
    ~ContextLocator() override;

    XMLString getPublicId() const override;
    XMLString getSystemId() const override;
    int getLineNumber() const override;
    int getColumnNumber() const override;

    XML_Parser parser() const { return _parser; }

private:
    XML_Parser _parser;
    XMLString _publicId;
    XMLString _systemId;
};

} // namespace XML
} // namespace Kivo

#endif
