#ifndef KIVO_XSD_TYPES_VISITABLE_H
#define KIVO_XSD_TYPES_VISITABLE_H

#include "kivo/refcountedobject.h"

#include <string>

namespace Kivo {
namespace XSD {
namespace Types {

class Visitor;

// The reference-counted root of every schema and WSDL model object. It keeps
// the id attribute of the element the object was read from and is the entry
// of the double dispatch: accept() calls the visitor's overload for the
// object's own class and never descends into children.
class Visitable : public Kivo::RefCountedObject
{
public:
    Visitable();
    explicit Visitable(const std::string& id);
    // A copy has a reference count of its own.
    Visitable(const Visitable& other);
    Visitable& operator=(const Visitable& other);
    ~Visitable() override;

    const std::string& id() const { return _id; }

    virtual void accept(Visitor& visitor) const = 0;

private:
    std::string _id;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
