#ifndef KIVO_UTIL_TESTS_LOGCAPTURE_H
#define KIVO_UTIL_TESTS_LOGCAPTURE_H

#include "kivo/autoptr.h"
#include "kivo/channel.h"
#include "kivo/logger.h"
#include "kivo/loggingregistry.h"
#include "kivo/message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// Keeps every message it gets as "<priority> <source>: <text>".
class CaptureChannel : public Kivo::Channel
{
public:
    void log(const Kivo::Message& msg) override
    {
        lines.push_back(std::to_string(int(msg.getPriority())) + " " + msg.getSource() + ": " +
                        msg.getText());
    }

    std::vector<std::string> lines;
};

// Starts each test with every logger writing to one capture channel at
// debug level, and ends it with the logger hierarchy and the logging
// registry emptied, so the process-wide logging state does not leak from one
// test into the next.
class LoggingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _pCapture = new CaptureChannel;
        captureAll();
    }

    void TearDown() override
    {
        Kivo::Logger::shutdown();
        Kivo::LoggingRegistry::defaultRegistry().clear();
    }

    // Points every existing logger at the capture channel again.
    void captureAll()
    {
        Kivo::Logger::root(); // loggers made later start from the root's settings
        Kivo::Logger::setChannel("", _pCapture.get());
        Kivo::Logger::setLevel("", Kivo::Message::PRIORITY_DEBUG);
    }

    const std::vector<std::string>& logged() const { return _pCapture->lines; }

    Kivo::AutoPtr<CaptureChannel> _pCapture;
};

} // namespace Test
} // namespace Kivo

#endif
