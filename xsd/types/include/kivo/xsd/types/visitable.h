#ifndef KIVO_XSD_TYPES_VISITABLE_H
#define KIVO_XSD_TYPES_VISITABLE_H

#include "kivo/refcountedobject.h"

#include <memory>
#include <string>

namespace Kivo
{
namespace XSD
{
namespace Types
{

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

    // Where the object was read: the document (shared by every object of
    // it) and the line of its element; 0 and no document when unknown.
    void setSource(const std::shared_ptr<const std::string>& pDocument, int line)
    {
        _pDocument = pDocument;
        _line = line;
    }
    int line() const { return _line; }
    // "<document>, line N", or empty when the source is unknown.
    std::string sourceLocation() const;

    virtual void accept(Visitor& visitor) const = 0;

private:
    std::string _id;
    std::shared_ptr<const std::string> _pDocument;
    int _line = 0;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
