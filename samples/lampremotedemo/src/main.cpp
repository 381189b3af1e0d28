/*
 * Creates the controller, has it read the command line and returns its exit status, or EXIT_CONFIG
 * if init throws.
 */
#include "lampremotedemo.h"

#include "kivo/autoptr.h"
#include "kivo/exception.h"

int main(int argc, char** argv)
{
    Kivo::AutoPtr<Kivo::Util::Application> pApp = new LampRemoteDemo;
    try
    {
        pApp->init(argc, argv);
    }
    catch (const Kivo::Exception& exc)
    {
        pApp->logger().log(exc);
        return Kivo::Util::Application::EXIT_CONFIG;
    }
    return pApp->run();
}
