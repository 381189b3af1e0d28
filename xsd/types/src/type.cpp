#include "kivo/xsd/types/type.h"

#include "kivo/bugcheck.h"
#include "kivo/xsd/types/sequenceiterator.h"
#include "kivo/xsd/types/xsdexception.h"
#include "recursionguard.h"

namespace Kivo {
namespace XSD {
namespace Types {

const std::vector<const Type*> Type::NOPARENTS;

Type::Type() : _pSchema(nullptr) {}

Type::Type(const std::string& id, const std::string& name) : AnnotatedObject(id), _name(name), _pSchema(nullptr) {}

Type::~Type() {}

OrderIterator Type::iterator() const
{
    std::vector<OrderIterator> list;
    iteratorRec(list);
    return OrderIterator(new SequenceIterator(list, 1));
}

void Type::iteratorRec(std::vector<OrderIterator>& list) const
{
    RecursionGuard guard(this);
    if (guard.recursive())
        throw SchemaException("Circular type derivation", name());
    // A copy: collecting the ancestors' iterators must not depend on the
    // list staying put while they are walked.
    std::vector<const Type*> ancestors = parents();
    for (const Type* pParent : ancestors)
    {
        KIVO_ASSERT_NOT_NULL(pParent);
        pParent->iteratorRec(list);
    }
    createIterator(list);
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
