#ifndef KIVO_DYNAMICFACTORY_H
#define KIVO_DYNAMICFACTORY_H

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/instantiator.h"
#include "kivo/mutex.h"

#include <map>
#include <memory>
#include <string>

namespace Kivo
{

// A thread-safe table from class name (exact, case-sensitive) to the creator
// of objects of that class. Names are registered once and never replaced.
template <class Base> class DynamicFactory
{
public:
    using AbstractFactory = AbstractInstantiator<Base>;

    DynamicFactory() = default;
    ~DynamicFactory() = default;
    DynamicFactory(const DynamicFactory&) = delete;
    DynamicFactory& operator=(const DynamicFactory&) = delete;

    // Takes ownership of the creator. A taken name throws ExistsException
    // (message: the name) and deletes the given creator; a null creator
    // fails the null check.
    void registerClass(const std::string& className, AbstractFactory* pAbstractFactory)
    {
        KIVO_ASSERT_NOT_NULL(pAbstractFactory);
        std::unique_ptr<AbstractFactory> pFactory(pAbstractFactory);
        FastMutex::ScopedLock lock(_mutex);
        if (!_map.emplace(className, std::move(pFactory)).second)
            throw ExistsException(className);
    }

    // A new object of the named class that the caller owns; NotFoundException
    // (message: the name) for a name not registered.
    Base* createInstance(const std::string& className) const
    {
        FastMutex::ScopedLock lock(_mutex);
        typename FactoryMap::const_iterator it = _map.find(className);
        if (it == _map.end())
            throw NotFoundException(className);
        return it->second->createInstance();
    }

private:
    using FactoryMap = std::map<std::string, std::unique_ptr<AbstractFactory>>;

    FactoryMap _map;
    mutable FastMutex _mutex;
};

} // namespace Kivo

#endif
