#ifndef KIVO_MESSAGENOTIFICATION_H
#define KIVO_MESSAGENOTIFICATION_H

#include "kivo/message.h"
#include "kivo/notification.h"

namespace Kivo {

// Carries a copy of a log message through a notification queue.
class MessageNotification : public Notification
{
public:
    explicit MessageNotification(const Message& msg) : _msg(msg) {}

    const Message& message() const { return _msg; }

protected:
    ~MessageNotification() override = default;

private:
    Message _msg;
};

} // namespace Kivo

#endif
