#ifndef KIVO_DROVIK_ATTRIBUTEDOBJECT_H
#define KIVO_DROVIK_ATTRIBUTEDOBJECT_H

#include "kivo/mutex.h"
#include "kivo/refcountedobject.h"

#include <map>
#include <string>

namespace Kivo
{
namespace Drovik
{

// A thread-safe table of string attributes. Skeletons and transports carry
// one, so callers can pass per-call settings (a SOAP action, a GENA
// subscription id) without a wider interface.
class AttributedObject : public Kivo::RefCountedObject
{
public:
    AttributedObject();

    // Inserts the attribute or replaces its value.
    void setAttribute(const std::string& name, const std::string& value);
    // The stored value; NotFoundException (message: the name) when absent.
    // The reference stays valid while the object lives; a later
    // setAttribute of the same name changes what it refers to, so read it
    // only where nobody sets that attribute at the same time.
    const std::string& getAttribute(const std::string& name) const;
    // The stored value, or defaultValue itself when absent.
    const std::string& getAttribute(const std::string& name, const std::string& defaultValue) const;
    bool hasAttribute(const std::string& name) const;

protected:
    ~AttributedObject() override;

private:
    std::map<std::string, std::string> _attributes;
    mutable Kivo::FastMutex _mutex;
};

} // namespace Drovik
} // namespace Kivo

#endif
