/*
 * Keeps a notation's name and two identifiers, passed in at construction and exposed through
 * getters without setters.
 */
#ifndef KIVO_XML_NOTATION_H
#define KIVO_XML_NOTATION_H

#include "kivo/xml/abstractnode.h"

namespace Kivo
{
namespace XML
{

// A notation declared in the document type.
class Notation : public AbstractNode
{
public:
    // Refers to the member itself, so the reference must not outlive the notation.
    const XMLString& publicId() const { return _publicId; }
    const XMLString& systemId() const { return _systemId; }

    const XMLString& nodeName() const override;
    unsigned short nodeType() const override;

protected:
    Notation(Document* pOwnerDocument, const XMLString& name, const XMLString& publicId,
             const XMLString& systemId);
    // The owner is a separate argument, so a copy can belong to another document than its source.
    Notation(Document* pOwnerDocument, const Notation& notation);
    ~Notation() override;

    Node* copyToDocument(bool deep, Document* pOwnerDocument) const override;

private:
    XMLString _name;
    XMLString _publicId;
    XMLString _systemId;

    // The constructors are protected; friendship lets Document call them.
    friend class Document;
};

} // namespace XML
} // namespace Kivo

#endif
