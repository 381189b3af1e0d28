#ifndef KIVO_DROVIK_IDENTIFIABLE_H
#define KIVO_DROVIK_IDENTIFIABLE_H

#include "kivo/refcountedobject.h"
#include "kivo/uri.h"

#include <string>

namespace Kivo
{
namespace Drovik
{

// The identity shared by proxies and remote objects: an object id, the
// object's URI and its type id (the service class name). The reference
// count is inherited virtually, so a generated class that also derives
// from its (reference-counted) service interface has one count.
class Identifiable : public virtual Kivo::RefCountedObject
{
public:
    explicit Identifiable(const std::string& oid);

    // The service class name, under which skeletons and proxy factories
    // are registered.
    virtual const std::string& drovik__typeId() const = 0;

    const std::string& drovik__objectId() const { return _objectId; }
    const Kivo::URI& drovik__getURI() const { return _uri; }
    // Stores uri without one trailing "/".
    void drovik__setURI(const Kivo::URI& uri);

protected:
    ~Identifiable() override;

private:
    const std::string _objectId;
    Kivo::URI _uri;
};

} // namespace Drovik
} // namespace Kivo

#endif
