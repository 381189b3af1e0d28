#ifndef KIVO_DROVIK_ANYCONTENT_H
#define KIVO_DROVIK_ANYCONTENT_H

#include <string>
#include <vector>

namespace Kivo
{
namespace Drovik
{

// An attribute a class does not declare (xs:anyAttribute): its namespace,
// local name and text.
struct AnyAttribute
{
    std::string namespaceURI;
    std::string name;
    std::string value;

    bool operator==(const AnyAttribute& other) const
    {
        return namespaceURI == other.namespaceURI && name == other.name && value == other.value;
    }
};

// The undeclared attributes of an element, by name, in the order they came.
using AnyAttributes = std::vector<AnyAttribute>;

// An element kept as XML (xs:any): its namespace, local name, attributes
// and content in document order, child elements and text runs alike. A
// text run has no name; its characters are in text.
struct AnyElement
{
    std::string namespaceURI;
    std::string name;
    std::string text;
    AnyAttributes attributes;
    std::vector<AnyElement> children;

    bool isText() const { return name.empty(); }

    bool operator==(const AnyElement& other) const
    {
        return namespaceURI == other.namespaceURI && name == other.name && text == other.text &&
               attributes == other.attributes && children == other.children;
    }
};

} // namespace Drovik
} // namespace Kivo

#endif
