// Event deliveries held back while a request is served.

#include "kivo/drovik/deferreddelivery.h"
#include "kivo/errorhandler.h"
#include "kivo/exception.h"
#include "kivo/mutex.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using Kivo::Drovik::DeferredDelivery;

namespace
{

// Notes which delivery ran on which kind of thread, in order.
class Log
{
public:
    DeferredDelivery::Delivery note(const std::string& name)
    {
        const std::thread::id caller = std::this_thread::get_id();
        return [this, name, caller]
        {
            Kivo::FastMutex::ScopedLock lock(_mutex);
            _lines.push_back(name + (std::this_thread::get_id() == caller ? " here" : " elsewhere"));
        };
    }
    std::vector<std::string> lines()
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _lines;
    }

private:
    Kivo::FastMutex _mutex;
    std::vector<std::string> _lines;
};

class CountingHandler : public Kivo::ErrorHandler
{
public:
    void onException(const Kivo::Exception& exc) override { reported.push_back(exc.message()); }
    std::vector<std::string> reported;
};

TEST(DeferredDelivery, HeldUntilTheScopeEndsThenRunElsewhereInOrder)
{
    Log log;
    DeferredDelivery::run(log.note("outside"));
    {
        DeferredDelivery outer;
        DeferredDelivery::run(log.note("first"));
        {
            DeferredDelivery inner;
            DeferredDelivery::run(log.note("nested"));
        }
        DeferredDelivery::run(log.note("second"));
        DeferredDelivery::drain();
        // The inner scope handed its own on when it ended (they may have run
        // already); the outer one still holds its own.
        EXPECT_EQ((std::vector<std::string>{"outside here", "nested elsewhere"}), log.lines());
    }
    DeferredDelivery::drain();
    EXPECT_EQ(
        (std::vector<std::string>{"outside here", "nested elsewhere", "first elsewhere", "second elsewhere"}),
        log.lines());
    // Closed scopes hold nothing back any more.
    DeferredDelivery::run(log.note("after"));
    EXPECT_EQ("after here", log.lines().back());
}

TEST(DeferredDelivery, AFailingDeliveryIsReportedAndTheOthersRun)
{
    CountingHandler handler;
    Kivo::ErrorHandler* pPrevious = Kivo::ErrorHandler::set(&handler);
    Log log;
    {
        DeferredDelivery scope;
        DeferredDelivery::run([] { throw Kivo::IOException("subscriber gone"); });
        DeferredDelivery::run(log.note("next"));
    }
    DeferredDelivery::drain();
    Kivo::ErrorHandler::set(pPrevious);
    EXPECT_EQ(std::vector<std::string>{"subscriber gone"}, handler.reported);
    EXPECT_EQ(std::vector<std::string>{"next elsewhere"}, log.lines());
    // Outside a scope the caller gets the failure.
    EXPECT_THROW(DeferredDelivery::run([] { throw Kivo::IOException("now"); }), Kivo::IOException);
}

} // namespace
