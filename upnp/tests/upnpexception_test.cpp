/*
 * Checks UPnPException together with the static registry that maps error codes to descriptions.
 * Constructing an exception from a code alone looks the description up at that moment, so
 * registerCode affects exceptions built later and not those that already exist. Registrations
 * outlast the test that makes them, and a code can be registered just once, so the tests depend on
 * which codes are still free. The remaining tests cover copying through the base class and lookups
 * that run alongside registrations.
 */
#include "kivo/upnp/upnpexception.h"

#include "kivo/testsupport/expectthrows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

using namespace Kivo;
using namespace Kivo::UPnP;

// The registry is process-wide: every test registers codes of its own.

TEST(UPnPException, KnowsTheStandardCodes)
{
    const struct
    {
        int code;
        const char* description;
    } rows[] = {
        {401, "No action by that name at this service"},
        {402, "Invalid arguments"},
        {403, "Deprecated error message - this code should not have been used"},
        {501, "Current state of service prevents invoking that action"},
        {600, "Argument value is invalid"},
        {601, "Argument value is out of range"},
        {602, "Requested action is optional and not implemented by the device"},
        {603, "Out of memory"},
        {604, "Human intervention required"},
        {605, "String argument is too long"},
        {606, "Requested action requires authorization"},
        {607, "Sender's signature failed to verify."},
        {608, "Sender's signature is missing"},
        {609, "Action requires confidentiality"},
        {610, "The <sequence> provided was not valid"},
        {611,
         "The controlURL within the <freshness> element does not match the controlURL of the action actually "
         "invoked (or the controlURL in the HTTP header"},
        {612, "The session key reference is to a non-existent session"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.code);
        EXPECT_TRUE(UPnPException::codeIsValid(row.code));
        EXPECT_EQ(row.description, UPnPException::description(row.code));
        const UPnPException exc(row.code);
        EXPECT_EQ(row.description, exc.message());
        EXPECT_EQ(row.code, exc.code());
        EXPECT_EQ(std::string("UPnP Error: ") + row.description, exc.displayText());
    }
    // These codes sit beside or between the known ones. 613 is free only until
    // RegistersApplicationCodesOnce takes it, so this test has to run before that one in the same
    // process.
    for (int code : {0, 400, 404, 500, 599, 613, 900})
    {
        SCOPED_TRACE(code);
        EXPECT_FALSE(UPnPException::codeIsValid(code));
        EXPECT_EQ("", UPnPException::description(code));
    }
}

TEST(UPnPException, RegistersApplicationCodesOnce)
{
    // An unknown code is accepted: the number is kept, the message stays empty, and displayText()
    // drops the colon along with the missing text.
    const UPnPException before(700);
    EXPECT_EQ("", before.message());
    EXPECT_EQ(700, before.code());
    EXPECT_EQ("UPnP Error", before.displayText());
    EXPECT_FALSE(UPnPException::codeIsValid(700));

    UPnPException::registerCode(700, "Lamp is broken");
    EXPECT_TRUE(UPnPException::codeIsValid(700));
    EXPECT_EQ("Lamp is broken", UPnPException::description(700));
    EXPECT_EQ("Lamp is broken", UPnPException(700).message());
    // Built before the registration, so it keeps its empty message.
    EXPECT_EQ("", before.message());

    // 613 and 899 are the two ends of the range open to applications, and both are included.
    UPnPException::registerCode(613, "first");
    UPnPException::registerCode(899, "last");
    Kivo::Test::expectThrows<IllegalStateException>([] { UPnPException::registerCode(613, "second"); },
                                                    "Error code already registered: 613");
    // The refused duplicate must leave the first text in place.
    EXPECT_EQ("first", UPnPException::description(613));
    EXPECT_EQ("last", UPnPException::description(899));

    // 612 and 900 lie one step outside the range, 401 is a standard code, and -613 shows that the
    // sign counts.
    for (int code : {612, 900, 401, 0, -613})
    {
        SCOPED_TRACE(code);
        Kivo::Test::expectThrows<InvalidArgumentException>(
            [&] { UPnPException::registerCode(code, "refused"); }, "Code must be in range 613-899");
    }
    EXPECT_EQ("Invalid arguments", UPnPException::description(402));
    EXPECT_FALSE(UPnPException::codeIsValid(900));
}

TEST(UPnPException, KeepsItsClassWhenCopiedAndRethrown)
{
    const UPnPException nested("inner", 1);
    // One row for each way to construct: a code alone takes the registered description, a text
    // replaces it, an extra argument is appended after a colon as in "Volume out of range: 120",
    // and a nested exception leaves the message unchanged.
    const UPnPException rows[] = {
        UPnPException(601),
        UPnPException("Volume out of range", 601),
        UPnPException("Volume out of range", "120", 601),
        UPnPException("Volume out of range", nested, 601),
    };
    const char* messages[] = {"Argument value is out of range", "Volume out of range",
                              "Volume out of range: 120", "Volume out of range"};
    for (std::size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i)
    {
        SCOPED_TRACE(messages[i]);
        // Going through the base reference makes the calls below depend on the overrides, not on
        // the static type.
        const Exception& exc = rows[i];
        EXPECT_EQ(messages[i], exc.message());
        EXPECT_STREQ("UPnP Error", exc.name());
        EXPECT_STREQ("Kivo::UPnP::UPnPException", exc.className());

        // The clone belongs to the caller, so the unique_ptr frees it.
        std::unique_ptr<Exception> pClone(exc.clone());
        // ASSERT ends the test here on a wrong type, before the pointer is used further.
        ASSERT_NE(nullptr, dynamic_cast<UPnPException*>(pClone.get()));
        EXPECT_EQ(messages[i], pClone->message());
        EXPECT_EQ(601, pClone->code());
        // Only the last row has a nested exception, so the clone must carry one there and none
        // elsewhere.
        EXPECT_EQ(exc.nested() != nullptr, pClone->nested() != nullptr);

        try
        {
            // If rethrow() threw just the base part, the handler below would not match and the
            // exception would leave the test.
            exc.rethrow();
            ADD_FAILURE() << "no exception";
        }
        catch (const UPnPException& thrown)
        {
            EXPECT_EQ(messages[i], thrown.message());
            EXPECT_EQ(601, thrown.code());
        }
    }
    EXPECT_EQ("inner", rows[3].nested()->message());

    UPnPException assigned(402);
    assigned = rows[2];
    EXPECT_EQ("Volume out of range: 120", assigned.message());
    EXPECT_EQ(601, assigned.code());
}

TEST(UPnPException, RegistersWhileOtherThreadsReadTheRegistry)
{
    std::atomic<bool> started(false);
    std::atomic<bool> done(false);
    std::atomic<int> mismatches(0);
    std::thread reader(
        [&]
        {
            while (!done)
            {
                // Set inside the loop, right before the first lookup, so the main thread does not
                // begin registering until the reader is running.
                started = true;
                if (UPnPException(402).message() != "Invalid arguments")
                    ++mismatches;
                // The result is ignored because 810 is registered partway through the loop below,
                // so both an empty and a filled description are valid here.
                UPnPException::description(810);
            }
        });
    while (!started)
        std::this_thread::yield();
    for (int code = 800; code < 820; ++code)
        UPnPException::registerCode(code, "application error " + std::to_string(code));
    // Must come before join(), since the reader loops until it sees this flag.
    done = true;
    // After the join the count is final, and the reader no longer uses the locals it captured by
    // reference.
    reader.join();

    EXPECT_EQ(0, mismatches);
    EXPECT_EQ("application error 810", UPnPException::description(810));
}
