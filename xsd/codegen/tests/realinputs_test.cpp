#include "generatedcode.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <string>

using Kivo::Test::TemporaryDirectory;

namespace
{

// A document written elsewhere, and what the compiler makes of it: exit
// status 0 with classes that compile, or the error that stops the run.
struct RealInput
{
    const char* file;
    int status;
    const char* message;
};

void PrintTo(const RealInput& input, std::ostream* out)
{
    *out << input.file;
}

class RealInputs : public ::testing::TestWithParam<RealInput>
{
};

const std::string REAL_DATA = std::string(SCHEMACOMPILER_TEST_DATA_DIR) + "/real/";

} // namespace

TEST_P(RealInputs, RunThroughAndCompile)
{
    const RealInput& input = GetParam();
    TemporaryDirectory dir("schemac-real");
    const Kivo::Test::CommandResult r =
        Kivo::Test::runSchemaCompiler(dir.path(), REAL_DATA + "real.properties", REAL_DATA + input.file);
    EXPECT_EQ(input.status, r.status) << r.output;
    if (input.status != 0)
    {
        EXPECT_NE(std::string::npos, r.output.find(input.message)) << r.output;
        return;
    }
    EXPECT_EQ("", Kivo::Test::compileAllForSyntax(dir.path(), {dir.path()}));
}

INSTANTIATE_TEST_SUITE_P(
    DebianPackages, RealInputs,
    ::testing::Values(RealInput{"Person.wsdl", 0, ""}, RealInput{"echo.wsdl", 0, ""},
                      RealInput{"fault.wsdl", 0, ""},
                      // SOAP-encoded arrays and rpc-style bindings speak a wire
                      // the generated classes do not describe.
                      RealInput{"raa.wsdl", 70, "SOAP-encoded array (soapenc:Array) not supported: <file://"},
                      RealInput{"say_hello_doclit.wsdl", 0, ""},
                      RealInput{"say_hello_rpcenc.wsdl", 70,
                                "rpc-style SOAP binding Service1Soap is not supported"},
                      RealInput{"stockQuoteService.wsdl", 70,
                                "rpc-style SOAP binding stockQuoteServiceSoapBinding is not supported"},
                      RealInput{"av.xsd", 0, ""}, RealInput{"enum.xsd", 0, ""},
                      RealInput{"simpledc20021212.xsd", 0, ""}, RealInput{"soap-encoding.xsd", 0, ""},
                      RealInput{"soap-envelope.xsd", 0, ""}, RealInput{"xlink.xsd", 0, ""},
                      // Type names that give one class name give numbered classes.
                      RealInput{"wsdl.xsd", 0, ""},
                      // An extension outside complex content is no valid schema.
                      RealInput{"11_helloworld.wsdl", 70, "Illegal Element: s:extension"}));
