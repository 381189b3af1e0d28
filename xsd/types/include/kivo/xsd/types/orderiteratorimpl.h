#ifndef KIVO_XSD_TYPES_ORDERITERATORIMPL_H
#define KIVO_XSD_TYPES_ORDERITERATORIMPL_H

#include "kivo/autoptr.h"
#include "kivo/refcountedobject.h"

#include <set>
#include <string>

namespace Kivo {
namespace XSD {
namespace Types {

class OrderContent;

// The state machine behind an OrderIterator: it checks a sequence of child
// element names against one particle of a content model. Iterators keep
// plain references to the particles they walk; the model must outlive them.
class OrderIteratorImpl : public Kivo::RefCountedObject
{
public:
    OrderIteratorImpl();

    // Consumes name and returns the particle that accepts it; throws
    // IllegalOrderException when the name may not come next.
    virtual Kivo::AutoPtr<OrderContent> next(const std::string& name) = 0;
    // The names that may come next ("*" stands for a wildcard).
    virtual const std::set<std::string>& validNexts() const = 0;
    virtual bool end() const = 0;
    virtual bool validNext(const std::string& name) const = 0;
    // Whether the particle's minimum is met at this point.
    virtual bool canClose() const = 0;
    virtual void reset() = 0;
    // Ends the current occurrence; throws when a minimum is not met.
    virtual void close() = 0;

    void closeImpl();
    void resetImpl();
    bool closed() const { return _closed; }

protected:
    ~OrderIteratorImpl() override;

private:
    bool _closed;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
