#ifndef KIVO_XSD_TYPES_TYPE_H
#define KIVO_XSD_TYPES_TYPE_H

#include "kivo/xsd/types/annotatedobject.h"
#include "kivo/xsd/types/orderiterator.h"

#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

class Schema;

// A simple or complex type definition. References to base, item or member
// types are qualified names until fixup() resolves them through the registry;
// parents() gives the resolved ones.
class Type : public AnnotatedObject
{
public:
    Type();
    Type(const std::string& id, const std::string& name);

    virtual void fixup() = 0;
    virtual const std::vector<const Type*>& parents() const = 0;
    // Appends the iterator of this type's own content model, if any.
    virtual void createIterator(std::vector<OrderIterator>& list) const = 0;

    const std::string& name() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const Schema* getSchema() const { return _pSchema; }
    void setSchema(const Schema* pSchema) { _pSchema = pSchema; }

    // A sequence over the content iterators of the most distant ancestor
    // first and of this type last. A type among its own ancestors throws
    // SchemaException rather than recursing without end.
    OrderIterator iterator() const;

    static const std::vector<const Type*> NOPARENTS;

protected:
    ~Type() override;
    void iteratorRec(std::vector<OrderIterator>& list) const;

private:
    std::string _name;
    const Schema* _pSchema;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
