/*
 * Runs the server application and turns a Kivo exception that escapes it into a message and a
 * failure exit code.
 */
#include "lampdemoserverapp.h"

#include "kivo/autoptr.h"
#include "kivo/exception.h"

#include <iostream>

int main(int argc, char** argv)
{
    try
    {
        Kivo::AutoPtr<LampDemoServerApp> pApp = new LampDemoServerApp;
        return pApp->run(argc, argv);
    }
    catch (const Kivo::Exception& exc)
    {
        std::cerr << exc.displayText() << std::endl;
        return Kivo::Util::Application::EXIT_SOFTWARE;
    }
}
