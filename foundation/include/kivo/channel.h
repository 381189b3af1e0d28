#ifndef KIVO_CHANNEL_H
#define KIVO_CHANNEL_H

#include "kivo/autoptr.h"
#include "kivo/configurable.h"
#include "kivo/message.h"
#include "kivo/refcountedobject.h"

namespace Kivo {

// A destination for log messages. Channels are reference counted; a holder
// that keeps one takes its own reference. By default a channel supports no
// property and open() and close() do nothing.
class Channel : public Configurable, public RefCountedObject
{
public:
    using Ptr = AutoPtr<Channel>;

    Channel();

    // Throw PropertyNotSupportedException naming the property.
    void setProperty(const std::string& name, const std::string& value) override;
    std::string getProperty(const std::string& name) const override;

    virtual void open();
    virtual void close();
    virtual void log(const Message& msg) = 0;

protected:
    ~Channel() override;
};

} // namespace Kivo

#endif
