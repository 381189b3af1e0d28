#ifndef KIVO_SAMPLESTEST_PIZZACLIENTRUN_H
#define KIVO_SAMPLESTEST_PIZZACLIENTRUN_H

#include <string>

namespace Kivo
{
namespace Test
{

// Runs a pizza client program against the pizza stand-in in each of its
// scenarios and checks what it prints and returns: the complete run, a
// fault at the order, and a menu of two pizzas. The client reads the
// stand-in's address from addressVariable; lists is what it prints before
// ordering. Skips when the stand-in cannot run here.
void expectPizzaClientRuns(const std::string& program, const std::string& addressVariable,
                           const std::string& lists);

} // namespace Test
} // namespace Kivo

#endif
