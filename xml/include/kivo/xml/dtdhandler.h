#ifndef KIVO_XML_DTDHANDLER_H
#define KIVO_XML_DTDHANDLER_H

#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

// Notation and unparsed entity declarations. A null identifier is absent.
class DTDHandler
{
public:
    DTDHandler() = default;

    virtual void notationDecl(const XMLString& name, const XMLString* publicId,
                              const XMLString* systemId) = 0;
    virtual void unparsedEntityDecl(const XMLString& name, const XMLString* publicId,
                                    const XMLString& systemId, const XMLString& notationName) = 0;

protected:
    virtual ~DTDHandler() = default;
};

} // namespace XML
} // namespace Kivo

#endif
