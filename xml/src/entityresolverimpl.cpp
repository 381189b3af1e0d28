/*
 * Opens the stream for an entity's system id and wraps it in a heap-allocated InputSource.
 * InputSource does not delete its stream, so a source from resolveEntity has to come back to
 * releaseInputSource, which frees both.
 */
#include "kivo/xml/entityresolverimpl.h"

#include "kivo/bugcheck.h"
#include "kivo/uristreamopener.h"
#include "kivo/xml/inputsource.h"

#include <memory>

namespace Kivo
{
namespace XML
{

EntityResolverImpl::EntityResolverImpl() : _opener(URIStreamOpener::defaultOpener()) {}

EntityResolverImpl::EntityResolverImpl(const URIStreamOpener& opener) : _opener(opener) {}

EntityResolverImpl::~EntityResolverImpl() = default;

InputSource* EntityResolverImpl::resolveEntity(const XMLString* publicId, const XMLString& systemId)
{
    std::unique_ptr<std::istream> pStream(_opener.open(systemId));
    std::unique_ptr<InputSource> pSource(new InputSource(systemId));
    if (publicId)
        pSource->setPublicId(*publicId);
    // The stream is let go only here, after the steps that can throw, so a failure above still
    // deletes it.
    pSource->setByteStream(*pStream.release());
    return pSource.release();
}

void EntityResolverImpl::releaseInputSource(InputSource* pSource)
{
    KIVO_ASSERT_NOT_NULL(pSource);

    // The source and the stream resolveEntity opened for it.
    std::unique_ptr<InputSource> source(pSource);
    std::unique_ptr<std::istream> stream(source->getByteStream());
}

} // namespace XML
} // namespace Kivo
