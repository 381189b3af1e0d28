#ifndef KIVO_XML_DECLHANDLER_H
#define KIVO_XML_DECLHANDLER_H

#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

// Declarations in the DTD, registered through the reader's
// declaration-handler property. The parser reports entity declarations;
// element and attribute declarations are not reported.
class DeclHandler
{
public:
    DeclHandler() = default;

    virtual void attributeDecl(const XMLString& eName, const XMLString& aName, const XMLString* valueDefault,
                               const XMLString* value) = 0;
    virtual void elementDecl(const XMLString& name, const XMLString& model) = 0;
    // publicId is null when the declaration has none.
    virtual void externalEntityDecl(const XMLString& name, const XMLString* publicId,
                                    const XMLString& systemId) = 0;
    virtual void internalEntityDecl(const XMLString& name, const XMLString& value) = 0;

protected:
    virtual ~DeclHandler() = default;
};

} // namespace XML
} // namespace Kivo

#endif
