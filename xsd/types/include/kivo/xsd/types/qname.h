#ifndef KIVO_XSD_TYPES_QNAME_H
#define KIVO_XSD_TYPES_QNAME_H

#include "kivo/xsd/types/namespacemanager.h"

#include <string>

namespace Kivo {
namespace XSD {
namespace Types {

// A qualified name: a local name and an interned namespace. Model objects
// refer to one another by QName until the registry's fixup resolves them.
// There is no ordering; equality compares the name and the namespace entry.
class QName
{
public:
    // No name and no namespace; equals INVALID.
    QName();
    // Registers the namespace URI (the empty URI included) on first use.
    QName(const std::string& name, const std::string& ns);
    QName(const QName& other) = default;
    QName& operator=(const QName& other) = default;

    const std::string& name() const { return _name; }
    // The namespace URI and id; precondition: the QName has a namespace.
    const std::string& getNamespace() const { return _nsPos->first; }
    unsigned getNamespaceId() const { return _nsPos->second; }
    const NamespaceManager::Position& getIterator() const { return _nsPos; }

    bool operator==(const QName& other) const { return _name == other._name && _nsPos == other._nsPos; }
    bool operator!=(const QName& other) const { return !(*this == other); }

    static const QName INVALID;

private:
    std::string _name;
    NamespaceManager::Position _nsPos;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
