/*
 * Runs the server application, turning a Kivo::Exception that escapes it into display text on
 * standard error and the exit code EXIT_SOFTWARE.
 */
#include "kivo/autoptr.h"
#include "kivo/exception.h"
#include "timeserver.h"

#include <iostream>

int main(int argc, char** argv)
{
    try
    {
        Kivo::AutoPtr<TimeServer> pApp = new TimeServer;
        return pApp->run(argc, argv);
    }
    catch (Kivo::Exception& exc)
    {
        std::cerr << exc.displayText() << std::endl;
        return Kivo::Util::Application::EXIT_SOFTWARE;
    }
}
