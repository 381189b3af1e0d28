/*
 * Installs handlers of its own in place of the process-wide ErrorHandler and checks what handle()
 * passes to them. A RecordingHandler notes each callback as text, and a HandlerScope puts the
 * earlier handler back when the test ends, so the last test meets the default handler again. That
 * one is observed through captured standard error.
 */
#include "kivo/errorhandler.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Kivo;

namespace {

class RecordingHandler : public ErrorHandler
{
public:
    std::vector<std::string> seen;
    bool throwFromCallbacks = false;

    void onUnknownException() override { record("unknown"); }
    void onException(const std::exception& exc) override { record(std::string("std:") + exc.what()); }
    void onException(const Exception& exc) override { record("kivo:" + exc.displayText()); }

private:
    void record(const std::string& text)
    {
        // The text is stored before the throw, so the length of seen still tells how many
        // callbacks ran when each of them fails.
        seen.push_back(text);
        if (throwFromCallbacks)
            throw std::runtime_error("handler failed");
    }
};

// Installs a handler for one test and restores the previous one.
class HandlerScope
{
public:
    explicit HandlerScope(ErrorHandler* pHandler) : _pPrevious(ErrorHandler::set(pHandler)) {}
    ~HandlerScope() { ErrorHandler::set(_pPrevious); }
    ErrorHandler* previous() const { return _pPrevious; }

private:
    ErrorHandler* _pPrevious;
};

} // namespace

TEST(ErrorHandler, DispatchesEachFormToTheInstalledHandler)
{
    RecordingHandler handler;
    // Declared after the handler and therefore destroyed before it: the previous handler is back
    // in place before the recording one goes away.
    HandlerScope scope(&handler);
    ErrorHandler::handle(InvalidArgumentException("bad"));
    ErrorHandler::handle(std::runtime_error("boom"));
    ErrorHandler::handle();
    EXPECT_EQ(handler.seen, (std::vector<std::string>{"kivo:Invalid argument: bad", "std:boom", "unknown"}));
}

TEST(ErrorHandler, ExceptionsFromTheHandlerAreDiscarded)
{
    RecordingHandler handler;
    handler.throwFromCallbacks = true;
    HandlerScope scope(&handler);
    EXPECT_NO_THROW(ErrorHandler::handle(NotFoundException("x")));
    EXPECT_NO_THROW(ErrorHandler::handle());
    EXPECT_EQ(handler.seen.size(), 2u);
}

TEST(ErrorHandler, SetReturnsPreviousAndRefusesNull)
{
    RecordingHandler first;
    RecordingHandler second;
    ErrorHandler* pDefault = ErrorHandler::get();
    ASSERT_NE(pDefault, nullptr);
    {
        HandlerScope scope(&first);
        EXPECT_EQ(scope.previous(), pDefault);
        EXPECT_EQ(ErrorHandler::set(&second), &first);
        // The refused null must leave the second handler installed; the next line proves it, since
        // set() returns the handler it replaces.
        EXPECT_THROW(ErrorHandler::set(nullptr), NullPointerException);
        // Brings back the handler the scope installed, although the scope's destructor would
        // restore the default in any case.
        EXPECT_EQ(ErrorHandler::set(&first), &second);
    }
    EXPECT_EQ(ErrorHandler::get(), pDefault);
}

TEST(ErrorHandler, DefaultHandlerReportsWhatAndReturns)
{
    testing::internal::CaptureStderr();
    ErrorHandler::handle(InvalidArgumentException("detail"));
    ErrorHandler::handle();
    std::string err = testing::internal::GetCapturedStderr();
#if defined(KIVO_DEBUG)
    // A debug build reports what(), the fixed name of the class, together with the source
    // position; the message "detail" must not appear. Other builds write nothing at all.
    EXPECT_NE(err.find("Invalid argument [in file \""), std::string::npos);
    EXPECT_EQ(err.find("detail"), std::string::npos);
    EXPECT_NE(err.find("unknown exception [in file \""), std::string::npos);
    EXPECT_NE(err.find("errorhandler.cpp"), std::string::npos);
#else
    EXPECT_EQ(err, "");
#endif
}
