/*
 * Answers which DOM features are supported and makes doctypes and documents, through one shared
 * instance that keeps no state.
 */
#include "kivo/xml/domimplementation.h"

#include "kivo/autoptr.h"
#include "kivo/singletonholder.h"
#include "kivo/xml/document.h"
#include "kivo/xml/documenttype.h"
#include "kivo/xml/element.h"

namespace Kivo
{
namespace XML
{

DOMImplementation::DOMImplementation() {}

DOMImplementation::~DOMImplementation() {}

bool DOMImplementation::hasFeature(const XMLString& feature, const XMLString& version) const
{
    // Only A to Z are folded, independent of the locale. "XML" with "1.0" and "Core" with "2.0"
    // are supported; "XML" with "2.0" is not.
    XMLString name;
    for (char c : feature)
        name += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (name == "xml")
        return version == "1.0";
    if (name == "core" || name == "events" || name == "mutationevents" || name == "traversal")
        return version == "2.0";
    return false;
}

DocumentType* DOMImplementation::createDocumentType(const XMLString& name, const XMLString& publicId,
                                                    const XMLString& systemId) const
{
    // No document exists yet; Document::setDoctype sets the owner later.
    return new DocumentType(nullptr, name, publicId, systemId);
}

Document* DOMImplementation::createDocument(const XMLString& namespaceURI, const XMLString& qualifiedName,
                                            DocumentType* pDoctype) const
{
    // Held by AutoPtr so that an exception while the root is made or appended releases the
    // document.
    AutoPtr<Document> document(new Document(pDoctype, nullptr));
    AutoPtr<Element> element(namespaceURI.empty() ? document->createElement(qualifiedName)
                                                  : document->createElementNS(namespaceURI, qualifiedName));
    document->appendChild(element.get());
    // Adds the caller's reference before AutoPtr drops its own: the count goes 1, 2, 1.
    return document.duplicate();
}

const DOMImplementation& DOMImplementation::instance()
{
    // Created on the first call, which C++ guards against concurrent initialization.
    static SingletonHolder<DOMImplementation> holder;
    return *holder.get();
}

} // namespace XML
} // namespace Kivo
