#ifndef KIVO_UTIL_OPTIONCALLBACK_H
#define KIVO_UTIL_OPTIONCALLBACK_H

#include "kivo/bugcheck.h"

#include <string>

namespace Kivo
{
namespace Util
{

// Something to call when an option is given on the command line. Options
// own their callbacks and copy them with clone().
class AbstractOptionCallback
{
public:
    // Called with the option's full name and its value.
    virtual void invoke(const std::string& name, const std::string& value) const = 0;
    // A new heap copy, owned by the caller.
    virtual AbstractOptionCallback* clone() const = 0;
    virtual ~AbstractOptionCallback() = default;

protected:
    AbstractOptionCallback() = default;
    AbstractOptionCallback(const AbstractOptionCallback&) = default;
    AbstractOptionCallback& operator=(const AbstractOptionCallback&) = default;
};

// Calls a member function of an application object, typically one that
// handles the option, such as printing help:
//   Option("help", "h").callback(OptionCallback<MyApp>(this, &MyApp::handleHelp))
template <class C> class OptionCallback : public AbstractOptionCallback
{
public:
    using Callback = void (C::*)(const std::string& name, const std::string& value);

    OptionCallback(C* pObject, Callback method) : _pObject(pObject), _method(method)
    {
        KIVO_ASSERT_NOT_NULL(pObject);
    }

    void invoke(const std::string& name, const std::string& value) const override
    {
        (_pObject->*_method)(name, value);
    }

    AbstractOptionCallback* clone() const override { return new OptionCallback(*this); }

private:
    C* _pObject;
    Callback _method;
};

} // namespace Util
} // namespace Kivo

#endif
