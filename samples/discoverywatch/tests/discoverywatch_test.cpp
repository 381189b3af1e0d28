// The SSDP listener as a program, in a network namespace of the test's own
// with multicast on loopback: one instance publishes a device, another
// prints its alive and byebye messages and those of a GUPnP device, and
// gssdp-discover finds the published advertisements.

#include "kivo/testsupport/childprocess.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/multicastnamespace.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <unistd.h>

using namespace Kivo::Test;

namespace
{

const std::string UUID_TEXT = "5d1f1a70-2f0c-4c8e-9a43-7b2e6f0d9c11";
const std::string DEVICE_TYPE = "urn:schemas-upnp-org:device:BinaryLight:1";
// No server is started for this address; the tests just look for the text in the output.
const std::string LOCATION = "http://127.0.0.1:49152/description.xml";
const std::string GUPNP_UDN = "uuid:0c5e6d3a-9b1f-4e2a-8d47-1f3b5a7c9e20";
const std::string PYTHON = "/usr/bin/python3";

ChildProcess::Options outputTo(const std::string& file)
{
    ChildProcess::Options options;
    options.outputFile = file;
    return options;
}

TEST(DiscoveryWatch, HelpAndOptionErrors)
{
    // One run of the program: its arguments, the exit status it must end with, and a text its
    // output must contain.
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {{"/help"}, 0, "A utility for discovering UPnP devices on the network."},
        {{"/help"}, 0, "SIGHUP (its terminal closing) end"},
        {{"/lifetime:soon"}, 78, ""},
        {{"/publish:not-a-uuid"}, 78, ""},
        {{"/nosuchoption"}, 78, "nosuchoption"},
    };
    TemporaryDirectory directory("discoverywatch-options");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.front());
        // The program's path comes first, followed by the arguments of the case.
        std::vector<std::string> args{DISCOVERYWATCH_PROGRAM};
        args.insert(args.end(), c.arguments.begin(), c.arguments.end());
        ChildProcess program(args, outputTo(directory.file("out")));
        // The exit code means something only once the process has ended, so a timeout stops the
        // test here.
        ASSERT_TRUE(program.waitForEnd(std::chrono::seconds(20)));
        EXPECT_EQ(c.status, program.exitCode()) << directory.readFile("out");
        EXPECT_NE(std::string::npos, directory.readFile("out").find(c.shown)) << directory.readFile("out");
    }
}

TEST(DiscoveryWatch, PrintsAlivesAndByebyesAndItsAdvertisementsAreFound)
{
    if (!haveCommand("gssdp-discover"))
        GTEST_SKIP() << "gssdp-discover is not installed (gupnp-tools)";
    if (::access(PYTHON.c_str(), X_OK) != 0)
        GTEST_SKIP() << "python3 is not installed";
    // Filled in by the thread below and read after it has been joined, so no lock is needed.
    std::string skipReason;
    std::string watched;
    std::string discovered;
    std::string deviceOutput;
    int publisherExit = -1;
    // On Linux a thread can enter a network namespace by itself, and the processes it starts
    // inherit it. Running the work on its own thread leaves the rest of the test process in its
    // usual network.
    std::thread lab(
        [&]
        {
            // A text here says why the namespace could not be set up. The thread only returns; the
            // skip itself is issued in the test body after the join.
            skipReason = enterMulticastNamespace();
            if (!skipReason.empty())
                return;
            TemporaryDirectory directory("discoverywatch-lab");
            ChildProcess watcher({DISCOVERYWATCH_PROGRAM}, outputTo(directory.file("watcher")));
            // The watcher's socket is up before anything is published.
            ::usleep(500000);
            {
                // The lifetime of 60 differs from the program's default of 120, so finding 60 in
                // the watcher's record shows that the option reached the network.
                ChildProcess publisher({DISCOVERYWATCH_PROGRAM, "/publish:" + UUID_TEXT,
                                        "/location:" + LOCATION, "/lifetime:60", "/device:" + DEVICE_TYPE},
                                       outputTo(directory.file("publisher")));
                try
                {
                    // The tool ends its own search after 3 seconds, and the outer limit of 20
                    // covers a hang. Its error output is merged in, so it shows up in a failure
                    // message.
                    discovered =
                        runCommand("timeout 20 gssdp-discover -i lo --timeout=3 -t " + DEVICE_TYPE + " 2>&1");
                }
                catch (const std::exception& exc)
                {
                    // An exception leaving the thread's function would end the whole test process.
                    // Its text is kept as the output instead, and the checks on it then fail and
                    // show it.
                    discovered = exc.what();
                }
                ::kill(publisher.pid(), SIGTERM);
                // After SIGTERM the publisher runs its normal shutdown. If it does not end within
                // 10 seconds, publisherExit stays at -1 and the check for 0 fails.
                if (publisher.waitForEnd(std::chrono::seconds(10)))
                    publisherExit = publisher.exitCode();
            }
            {
                // A GUPnP root device that announces itself and goes again after two seconds.
                ChildProcess device(
                    {PYTHON, GUPNP_DEVICE, "--iface", "lo", "--udn", GUPNP_UDN, "--duration", "2"},
                    outputTo(directory.file("device")));
                device.waitForEnd(std::chrono::seconds(20));
                deviceOutput = directory.readFile("device");
            }
            // The byebye messages reach the watcher's file some time after their senders have
            // ended, so the file is polled for both. Running out of time is not a failure by
            // itself; the record checks below report what is absent.
            waitUntil(
                [&]
                {
                    const std::string text = directory.readFile("watcher");
                    return text.find("- uuid:" + UUID_TEXT) != std::string::npos &&
                           text.find("- " + GUPNP_UDN) != std::string::npos;
                },
                std::chrono::seconds(5));
            ::kill(watcher.pid(), SIGTERM);
            // The file is read only after the watcher has ended, so its output is complete.
            watcher.waitForEnd(std::chrono::seconds(10));
            watched = directory.readFile("watcher");
        });
    lab.join();
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
    EXPECT_EQ(0, publisherExit);
    EXPECT_NE(std::string::npos, discovered.find("uuid:" + UUID_TEXT + "::" + DEVICE_TYPE)) << discovered;
    EXPECT_NE(std::string::npos, discovered.find(LOCATION)) << discovered;
    // Texts that must each occur somewhere in the watcher's output, in any order. The first stops
    // after the host's colon because the port is not fixed. The blank line closing the byebye
    // entries makes the bare UUID match only its own record and not the longer one that continues
    // with the device type.
    const std::vector<std::string> records = {
        "+ ROOT DEVICE: upnp:rootdevice\n  USN: uuid:" + UUID_TEXT +
            "::upnp:rootdevice\n  Location: " + LOCATION + "\n  Lifetime: 60\n  Host: 127.0.0.1:",
        "+ DEVICE TYPE: " + DEVICE_TYPE + "\n  USN: uuid:" + UUID_TEXT + "::" + DEVICE_TYPE,
        "- uuid:" + UUID_TEXT + "::" + DEVICE_TYPE + "\n\n",
        "- uuid:" + UUID_TEXT + "\n\n",
        "+ ROOT DEVICE: upnp:rootdevice\n  USN: " + GUPNP_UDN +
            "::upnp:rootdevice\n  Location: http://127.0.0.1:",
        "- " + GUPNP_UDN + "::upnp:rootdevice\n\n",
    };
    for (const auto& record : records)
        EXPECT_NE(std::string::npos, watched.find(record)) << record << "\nin\n"
                                                           << watched << "\ndevice:\n"
                                                           << deviceOutput;
}

} // namespace
