#ifndef KIVO_XML_ENTITYRESOLVER_H
#define KIVO_XML_ENTITYRESOLVER_H

#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

class InputSource;

// Opens external entities for a reader.
class EntityResolver
{
public:
    // The input source to read the entity from, or null to leave the entity
    // to the reader's own resolution. publicId may be null.
    virtual InputSource* resolveEntity(const XMLString* publicId, const XMLString& systemId) = 0;
    // Called by the reader when it has finished with a source that
    // resolveEntity returned, so the resolver can free it.
    virtual void releaseInputSource(InputSource* pSource) = 0;
    virtual ~EntityResolver() = default;
};

} // namespace XML
} // namespace Kivo

#endif
