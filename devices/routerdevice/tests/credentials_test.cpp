// The PPP connection's credentials cross the wire to the device and back,
// and appear in no log line and in no exception text on either side, even
// when the action fails.

#include "kivo/testsupport/upnpdevicehost.h"

#include "kivo/channel.h"
#include "kivo/logger.h"
#include "kivo/message.h"
#include "kivo/testsupport/recordingtransport.h"
#include "kivo/testsupport/servicekit.h"

#include <gtest/gtest.h>

using Kivo::AutoPtr;
using Kivo::Test::Journal;
using Kivo::Test::ServiceKit;
using Lines = std::vector<std::string>;

namespace
{

const std::string SECRET = "pw-7f3a-SECRET";

// Keeps every log line of every thread.
class CaptureChannel : public Kivo::Channel
{
public:
    void log(const Kivo::Message& msg) override
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        _lines.push_back(msg.getSource() + ": " + msg.getText());
    }
    Lines lines() const
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _lines;
    }

private:
    mutable Kivo::FastMutex _mutex;
    Lines _lines;
};

// Every logger writes to the capture at the most verbose level while the
// test runs; the root's channel and level come back afterwards.
class CredentialsStayOutOfLogs : public ::testing::Test
{
protected:
    CredentialsStayOutOfLogs()
        : _pOldChannel(Kivo::Logger::root().getChannel(), true), _oldLevel(Kivo::Logger::root().getLevel())
    {
        Kivo::Logger::setChannel("", pCapture.get());
        Kivo::Logger::setLevel("", Kivo::Message::PRIORITY_TRACE);
    }
    ~CredentialsStayOutOfLogs() override
    {
        Kivo::Logger::setChannel("", _pOldChannel.get());
        Kivo::Logger::setLevel("", _oldLevel);
    }

    AutoPtr<CaptureChannel> pCapture{new CaptureChannel};

private:
    AutoPtr<Kivo::Channel> _pOldChannel;
    int _oldLevel;
};

bool mentionsSecret(const std::string& text)
{
    return text.find(SECRET) != std::string::npos;
}

TEST_F(CredentialsStayOutOfLogs, PasswordTravelsButIsNeverLoggedOrPutInAnError)
{
    const ServiceKit& kit = ServiceKit::find("WANPPPConnection");
    Kivo::Test::RecordedService recorded = kit.makeRecorded("ppp");
    {
        Kivo::Test::UPnPDeviceHost gateway;
        const auto published = gateway.publish([&](const std::string& listenerId)
                                               { return recorded.registerObject("ppp", listenerId); },
                                               kit.enableEvents);
        AutoPtr<Kivo::Drovik::Proxy> pProxy = kit.makeProxy("");
        pProxy->drovik__connect(Kivo::UPnP::SOAP::Transport::PROTOCOL, published.controlURI);

        auto call = [&](const std::string& action, const std::map<std::string, std::string>& in)
        {
            Journal scratch;
            Journal results;
            Kivo::Test::ScriptedDeserializer arguments(scratch);
            arguments.values = in;
            Kivo::Test::RecordingSerializer answers(results);
            kit.call(*pProxy, action, arguments, answers);
            return results.lines();
        };
        call("ConfigureConnection", {{"NewUserName", "alice"}, {"NewPassword", SECRET}});
        EXPECT_EQ(
            (Lines{"call ConfigureConnection", "NewUserName string alice", "NewPassword string " + SECRET}),
            recorded.pRecorder->journal.lines());
        recorded.pRecorder->answers = {{"NewPassword", SECRET}};
        EXPECT_EQ(Lines{"NewPassword string " + SECRET}, call("GetPassword", {}));

        // A device that refuses the credentials: the caller learns that, not them.
        recorded.pRecorder->failure = []
        { throw Kivo::InvalidArgumentException("credentials refused", 701); };
        try
        {
            call("ConfigureConnection", {{"NewUserName", "alice"}, {"NewPassword", SECRET}});
            ADD_FAILURE() << "the refusal did not reach the caller";
        }
        catch (const std::exception& exc)
        {
            EXPECT_FALSE(mentionsSecret(exc.what())) << exc.what();
        }
    }
    // A request that lacks the user name is answered with a fault naming
    // what is missing, never the password it carried.
    Journal exchange;
    Kivo::Test::RecordingServerTransport transport(exchange);
    transport.request.messageName = "ConfigureConnection";
    transport.request.values = {{"NewPassword", SECRET}};
    kit.makeSkeleton()->invoke(transport, recorded.pObject);
    for (const auto& line : exchange.lines())
        EXPECT_FALSE(mentionsSecret(line)) << line;
    EXPECT_NE(Lines{}, exchange.linesOf("fault ConfigureConnection "));

    const Lines logged = pCapture->lines();
    EXPECT_FALSE(logged.empty());
    for (const auto& line : logged)
        EXPECT_FALSE(mentionsSecret(line)) << line;
}

} // namespace
