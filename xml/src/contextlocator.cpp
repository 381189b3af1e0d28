/*
 * Reports the position in a document by asking the Expat parser, along with the fixed identifiers
 * given at construction.
 */
#include "contextlocator.h"

namespace Kivo
{
namespace XML
{

ContextLocator::ContextLocator(XML_Parser parser, const XMLString& publicId, const XMLString& systemId)
    : _parser(parser), _publicId(publicId), _systemId(systemId)
{
}

ContextLocator::~ContextLocator() = default;

XMLString ContextLocator::getPublicId() const
{
    return _publicId;
}

XMLString ContextLocator::getSystemId() const
{
    return _systemId;
}

// Read from the parser on each call, so the number moves on with parsing, and the parser must
// still exist.
int ContextLocator::getLineNumber() const
{
    return static_cast<int>(XML_GetCurrentLineNumber(_parser));
}

int ContextLocator::getColumnNumber() const
{
    return static_cast<int>(XML_GetCurrentColumnNumber(_parser));
}

} // namespace XML
} // namespace Kivo
