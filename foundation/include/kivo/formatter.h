#ifndef KIVO_FORMATTER_H
#define KIVO_FORMATTER_H

#include "kivo/autoptr.h"
#include "kivo/configurable.h"
#include "kivo/refcountedobject.h"

#include <string>

namespace Kivo {

class Message;

// Turns a log message into text. Reference counted like channels; by
// default no property is supported.
class Formatter : public Configurable, public RefCountedObject
{
public:
    using Ptr = AutoPtr<Formatter>;

    Formatter();

    // Appends the formatted message to text.
    virtual void format(const Message& msg, std::string& text) = 0;

    // Throw PropertyNotSupportedException without a message.
    void setProperty(const std::string& name, const std::string& value) override;
    std::string getProperty(const std::string& name) const override;

protected:
    ~Formatter() override;
};

} // namespace Kivo

#endif
