#ifndef KIVO_UTIL_OPTIONVALIDATOR_H
#define KIVO_UTIL_OPTIONVALIDATOR_H

#include "kivo/refcountedobject.h"

#include <string>

namespace Kivo
{
namespace Util
{

class Option;

// Checks the value given for an option before the application stores or
// passes it on. Programs derive their own validators; an option holds a
// counted reference to its validator.
class OptionValidator : public Kivo::RefCountedObject
{
public:
    // Returns to accept the value; throws to reject it, by convention a
    // Kivo::Util::InvalidArgumentException saying what is wrong.
    virtual void validate(const Option& option, const std::string& value) = 0;

protected:
    OptionValidator() = default;
    ~OptionValidator() override;
};

} // namespace Util
} // namespace Kivo

#endif
