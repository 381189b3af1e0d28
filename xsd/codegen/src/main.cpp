/*
 * Starts the schema compiler: an exception thrown by init is logged and ends in EXIT_CONFIG,
 * otherwise run supplies the exit code.
 */
#include "kivo/autoptr.h"
#include "kivo/exception.h"
#include "kivo/xsd/codegen/genapp.h"

int main(int argc, char** argv)
{
    Kivo::AutoPtr<Kivo::XSD::CodeGen::GenApp> pApp = new Kivo::XSD::CodeGen::GenApp;
    try
    {
        pApp->init(argc, argv);
    }
    catch (Kivo::Exception& exc)
    {
        pApp->logger().log(exc);
        return Kivo::Util::Application::EXIT_CONFIG;
    }
    return pApp->run();
}
