#include "kivo/xsd/types/abstractelementimpl.h"

namespace Kivo {
namespace XSD {
namespace Types {

AbstractElementImpl::AbstractElementImpl()
    : _abstract(false), _blockRestriction(false), _blockExtension(false), _blockSubstitution(false),
      _finalRestriction(false), _finalExtension(false), _qualified(false), _nillable(false),
      _substitutionGroup(QName::INVALID)
{
}

AbstractElementImpl::AbstractElementImpl(const std::string& id, unsigned minOccurs, unsigned maxOccurs,
                                         bool abstract, bool blockRestriction, bool blockExtension,
                                         bool blockSubstitution, const std::string& defaultValue,
                                         bool finalRestriction, bool finalExtension, const std::string& fixed,
                                         bool qualified, const std::string& name, const std::string& nameSpace,
                                         bool nillable, const QName& substitutionGroup)
    : Element(id, minOccurs, maxOccurs), _abstract(abstract), _blockRestriction(blockRestriction),
      _blockExtension(blockExtension), _blockSubstitution(blockSubstitution), _default(defaultValue),
      _finalRestriction(finalRestriction), _finalExtension(finalExtension), _fixed(fixed), _qualified(qualified),
      _name(name), _nameSpace(nameSpace), _nillable(nillable), _substitutionGroup(substitutionGroup)
{
}

AbstractElementImpl::~AbstractElementImpl() {}

void AbstractElementImpl::setBlockAll(bool value)
{
    _blockRestriction = value;
    _blockExtension = value;
    _blockSubstitution = value;
}

void AbstractElementImpl::setFinalAll(bool value)
{
    _finalRestriction = value;
    _finalExtension = value;
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
