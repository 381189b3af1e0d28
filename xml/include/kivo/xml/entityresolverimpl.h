#ifndef KIVO_XML_ENTITYRESOLVERIMPL_H
#define KIVO_XML_ENTITYRESOLVERIMPL_H

#include "kivo/xml/entityresolver.h"

namespace Kivo
{

class URIStreamOpener;

namespace XML
{

// Opens a system id, a URI of any scheme registered with a URI stream
// opener or a file path, as the byte stream of a new input source. The
// caller gives the source back through releaseInputSource, which deletes
// the stream and the source.
class EntityResolverImpl : public EntityResolver
{
public:
    // Uses the process-wide default opener.
    EntityResolverImpl();
    // The opener must outlive the resolver.
    explicit EntityResolverImpl(const URIStreamOpener& opener);
    ~EntityResolverImpl() override;

    // The system id is opened as given; the opener's exception passes on
    // when it cannot be opened. Never returns null.
    InputSource* resolveEntity(const XMLString* publicId, const XMLString& systemId) override;
    void releaseInputSource(InputSource* pSource) override;

private:
    EntityResolverImpl(const EntityResolverImpl&) = delete;
    EntityResolverImpl& operator=(const EntityResolverImpl&) = delete;

    const URIStreamOpener& _opener;
};

} // namespace XML
} // namespace Kivo

#endif
