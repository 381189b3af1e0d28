// The time client: asks the time server for its time, subscribes to its
// wake-up calls, asks to be woken five seconds later and prints the call
// when it comes. Exits 1, saying why on standard error, when the server
// cannot be reached or fails.

#include "kivo/datetime.h"
#include "kivo/datetimeformatter.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/transportfactory.h"
#include "kivo/exception.h"
#include "kivo/functiondelegate.h"
#include "kivo/thread.h"
#include "kivo/timespan.h"
#include "services/timeserviceclienthelper.h"

#include <iostream>

namespace
{

const std::string OBJECT_URI("drovik.tcp://127.0.0.1:7777/tcp/TimeService/TheClock");
const std::string TIME_FORMAT("%Y-%m-%d %H:%M:%S");
const Kivo::Timespan WAKE_UP_DELAY(5000000);
const std::string WAKE_UP_MESSAGE("Good morning!");
const long WAITING_TIME_MS = 10000;

void handleWakeUp(const std::string& message)
{
    std::cout << "WakeUp: " << message << std::endl;
}

} // namespace

int main(int, char**)
{
    try
    {
        Kivo::Drovik::TCP::TransportFactory::registerFactory();
        Kivo::AutoPtr<Kivo::Drovik::Listener> pListener =
            new Kivo::Drovik::TCP::Listener(Kivo::Drovik::TCP::ConnectionManager::defaultManager());
        Services::ITimeService::Ptr pClock = Services::TimeServiceClientHelper::find(OBJECT_URI);

        Kivo::DateTime serverTime = pClock->currentTime();
        std::cout << Kivo::DateTimeFormatter::format(serverTime, TIME_FORMAT) << std::endl;

        pClock->drovik__enableEvents(pListener, true);
        pClock->wakeUp += Kivo::FunctionDelegate<const std::string, false>(handleWakeUp);
        Kivo::DateTime wakeUpTime;
        wakeUpTime += WAKE_UP_DELAY;
        pClock->wakeMeUp(wakeUpTime, WAKE_UP_MESSAGE);
        Kivo::Thread::sleep(WAITING_TIME_MS);
        pClock->wakeUp -= Kivo::FunctionDelegate<const std::string, false>(handleWakeUp);
        pClock->drovik__enableEvents(pListener, false);
        return 0;
    }
    catch (Kivo::Exception& exc)
    {
        std::cerr << exc.displayText() << std::endl;
        return 1;
    }
}
