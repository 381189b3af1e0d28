#include "kivo/autoptr.h"
#include "kivo/exception.h"
#include "kivo/upnp/devicecompiler/devicecompilerapp.h"

int main(int argc, char** argv)
{
    Kivo::AutoPtr<Kivo::UPnP::DeviceCompiler::DeviceCompilerApp> pApp =
        new Kivo::UPnP::DeviceCompiler::DeviceCompilerApp;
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
