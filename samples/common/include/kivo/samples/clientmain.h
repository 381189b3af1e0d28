#ifndef KIVO_SAMPLES_CLIENTMAIN_H
#define KIVO_SAMPLES_CLIENTMAIN_H

#include "kivo/exception.h"

#include <exception>
#include <iostream>

namespace Kivo
{
namespace Samples
{

// Runs the body of a console client and returns its exit code: 0 when the
// body completes, 1 when an exception ends it, after its display text (or
// what() for one from outside the foundation) and a line end have gone to
// standard error. Output already written stays.
template <class Body> int runClient(Body body)
{
    try
    {
        body();
        return 0;
    }
    catch (const Kivo::Exception& exc)
    {
        std::cerr << exc.displayText() << std::endl;
    }
    catch (const std::exception& exc)
    {
        std::cerr << exc.what() << std::endl;
    }
    return 1;
}

} // namespace Samples
} // namespace Kivo

#endif
