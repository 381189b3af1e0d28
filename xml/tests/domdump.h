#ifndef KIVO_XML_TESTS_DOMDUMP_H
#define KIVO_XML_TESTS_DOMDUMP_H

#include "kivo/autoptr.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/characterdata.h"
#include "kivo/xml/namednodemap.h"
#include "kivo/xml/node.h"
#include "kivo/xml/processinginstruction.h"

#include <gtest/gtest.h>

#include <string>

namespace Kivo
{
namespace XML
{
namespace Testing
{

// A tree in one line: elements as name[attr=value,...](children,...), text
// as 'data, CDATA sections as [data], comments as !data, processing
// instructions as ?target data, entity references as &name. The children
// of a document or fragment are listed without a name.
inline std::string dump(const Node* pNode)
{
    std::string text;
    switch (pNode->nodeType())
    {
    case Node::ELEMENT_NODE:
    {
        text = pNode->nodeName();
        AutoPtr<NamedNodeMap> attributes(pNode->attributes());
        for (unsigned long i = 0; i < attributes->length(); ++i)
        {
            const Attr* pAttr = static_cast<const Attr*>(attributes->item(i));
            text += (i ? "," : "[") + pAttr->nodeName() + "=" + pAttr->getValue();
        }
        if (attributes->length())
            text += "]";
        break;
    }
    case Node::TEXT_NODE:
        return "'" + static_cast<const CharacterData*>(pNode)->getData();
    case Node::CDATA_SECTION_NODE:
        return "[" + static_cast<const CharacterData*>(pNode)->getData() + "]";
    case Node::COMMENT_NODE:
        return "!" + static_cast<const CharacterData*>(pNode)->getData();
    case Node::PROCESSING_INSTRUCTION_NODE:
        return "?" + pNode->nodeName() + " " + static_cast<const ProcessingInstruction*>(pNode)->getData();
    case Node::ENTITY_REFERENCE_NODE:
        return "&" + pNode->nodeName();
    default:
        break;
    }
    std::string children;
    for (const Node* pChild = pNode->firstChild(); pChild; pChild = pChild->nextSibling())
    {
        EXPECT_EQ(pChild->parentNode(), pNode);
        children += (children.empty() ? "" : ",") + dump(pChild);
    }
    if (pNode->nodeType() != Node::ELEMENT_NODE)
        return children;
    return children.empty() ? text : text + "(" + children + ")";
}

} // namespace Testing
} // namespace XML
} // namespace Kivo

#endif
