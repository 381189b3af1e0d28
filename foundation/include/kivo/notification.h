#ifndef KIVO_NOTIFICATION_H
#define KIVO_NOTIFICATION_H

#include "kivo/autoptr.h"
#include "kivo/refcountedobject.h"

#include <string>

namespace Kivo {

// Base of the messages that threads pass to each other through queues and
// notification centres. Always held through Notification::Ptr.
class Notification : public RefCountedObject
{
public:
    using Ptr = AutoPtr<Notification>;

    Notification();

    // The name of the object's dynamic class, such as "Kivo::Notification".
    virtual std::string name() const;

protected:
    ~Notification() override;
};

} // namespace Kivo

#endif
