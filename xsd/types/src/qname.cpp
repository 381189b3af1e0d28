/*
 * Pairs a local name with a position in NamespaceManager; building a name registers its namespace.
 */
#include "kivo/xsd/types/qname.h"

namespace Kivo {
namespace XSD {
namespace Types {

const QName QName::INVALID;

// The end position stands for no namespace.
QName::QName() : _nsPos(NamespaceManager::instance().end()) {}

QName::QName(const std::string& name, const std::string& ns)
    : _name(name), _nsPos(NamespaceManager::instance().set(ns))
{
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
