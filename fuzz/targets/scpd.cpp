// UPnP service descriptions, read and written out as the interface and the
// implementation class the device compiler makes of them. The classes go
// into a name space of the code model that is removed after each input, so
// inputs do not meet.

#include "fuzzsupport.h"
#include "kivo/codegeneration/cppgenerator.h"
#include "kivo/cppparser/namespace.h"
#include "kivo/upnp/devicecompiler/servicecodegen.h"
#include "kivo/upnp/devicecompiler/servicecontenthandler.h"
#include "kivo/upnp/urn.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kivo;
    using namespace Kivo::UPnP::DeviceCompiler;
    Fuzz::expectingFailures(
        [&]
        {
            const Service service =
                ServiceContentHandler::parseString(std::string(reinterpret_cast<const char*>(data), size));
            std::ostringstream header, source;
            {
                CodeGeneration::CppGenerator gen("FuzzOut", "", true, "", header, source);
                gen.setWriteAttributes(true);
                ServiceInterfaceCodeGen(gen, "include", false, "Changed")
                    .generate(service, "Svc", UPnP::URN("urn:schemas-upnp-org:service:Svc:1"));
            }
            {
                CodeGeneration::CppGenerator gen("FuzzOut", "", true, "", header, source);
                ServiceImplCodeGen(gen, "include").generate(service, "SvcImpl", "FuzzOut::Svc");
            }
        });
    if (CppParser::Symbol* pScope = CppParser::NameSpace::root().lookup("FuzzOut"))
        delete pScope;
    return 0;
}
