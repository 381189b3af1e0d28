#ifndef KIVO_CONFIGURABLE_H
#define KIVO_CONFIGURABLE_H

#include <string>

namespace Kivo {

// Anything that is set up through named string properties.
class Configurable
{
public:
    Configurable();
    virtual ~Configurable();

    virtual void setProperty(const std::string& name, const std::string& value) = 0;
    virtual std::string getProperty(const std::string& name) const = 0;
};

} // namespace Kivo

#endif
