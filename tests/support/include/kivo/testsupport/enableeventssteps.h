#ifndef KIVO_TESTSUPPORT_ENABLEEVENTSSTEPS_H
#define KIVO_TESTSUPPORT_ENABLEEVENTSSTEPS_H

#include "kivo/testsupport/recordingeventlistener.h"
#include "kivo/testsupport/recordingserializer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// One call of a proxy's event switch: the listener and flag it gets, how
// the recording listener fails meanwhile, the error message it must throw
// (or ""), the journal lines it must leave and whether the recording
// listener holds the subscription afterwards.
struct EnableEventsStep
{
    std::string name;
    Kivo::AutoPtr<Kivo::Drovik::Listener> pListener;
    bool enable;
    bool failSubscribe;
    bool failUnsubscribe;
    std::string error;
    std::vector<std::string> lines;
    bool subscribedAfter;
};

// Runs the steps in order through enableEvents (the proxy's
// drovik__enableEvents) and checks each against the journal and the
// subscription to uri held by listener.
inline void
expectEnableEventsSteps(const std::vector<EnableEventsStep>& steps,
                        const std::function<void(Kivo::AutoPtr<Kivo::Drovik::Listener>, bool)>& enableEvents,
                        RecordingEventListener& listener, Journal& journal, const std::string& uri)
{
    for (const EnableEventsStep& step : steps)
    {
        SCOPED_TRACE(step.name);
        journal.clear();
        listener.failSubscribe = step.failSubscribe;
        listener.failUnsubscribe = step.failUnsubscribe;
        std::string error;
        try
        {
            enableEvents(step.pListener, step.enable);
        }
        catch (const Kivo::Exception& exc)
        {
            error = exc.message();
        }
        EXPECT_EQ(step.error, error);
        EXPECT_EQ(step.lines, journal.lines());
        EXPECT_EQ(step.subscribedAfter, listener.subscribed(uri));
    }
}

} // namespace Test
} // namespace Kivo

#endif
