/*
 * Drives a pizza client as a child process through a table of scenarios, comparing its exit code
 * and both output streams with the expected texts.
 */
#include "kivo/samplestest/pizzaclientrun.h"

#include "kivo/samplestest/standinservice.h"

#include <gtest/gtest.h>

namespace Kivo
{
namespace Test
{

void expectPizzaClientRuns(const std::string& program, const std::string& addressVariable,
                           const std::string& lists)
{
    const std::string why = StandInService::unavailable(StandInService::SPYNE);
    // GTEST_SKIP returns from this function only; the calling test goes on after the call.
    if (!why.empty())
        GTEST_SKIP() << why;
    const struct
    {
        const char* scenario;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {"full", 0, lists + "\nDelivery Time: 2024-05-01 18:45:30\n", ""},
        {"fault-at-order", 1, lists, "Remote Exception: The oven is cold\n"},
        {"two-pizzas", 1, lists,
         "Data error: The service offers too few pizzas to order the third one: 2 offered\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scenario);
        StandInService service(StandInService::SPYNE, "pizza", {{"PIZZERIA_SCENARIO", c.scenario}});
        const std::string address = service.uri("").substr(std::string("http://").size());
        // Arguments change nothing.
        const ProgramResult result = runProgram({program, "ignored"}, {{addressVariable, address}});
        EXPECT_EQ(c.exitCode, result.exitCode) << result.err;
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ(c.err, result.err);
    }
}

} // namespace Test
} // namespace Kivo
