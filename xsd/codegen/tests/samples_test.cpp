/*
 * Runs the schema compiler on each sample's WSDL in a temporary directory and searches the
 * generated headers for the declarations listed with the sample. A final syntax check compiles the
 * output, since matching text alone does not show that the headers fit together. The samples are
 * test parameters, so each one runs and fails on its own.
 */
#include "generatedcode.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kivo::Test::TemporaryDirectory;

namespace
{

// The service description of a sample SOAP client and what the sample
// relies on in the generated interface and message classes.
struct SampleService
{
    // Base name of both the .properties and the .wsdl file under SAMPLES, so the two must be named
    // alike.
    const char* name;
    std::vector<std::pair<std::string, std::string>> expected; // file, text
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SampleService. Without it a failing case would be shown as raw bytes.
void PrintTo(const SampleService& sample, std::ostream* out)
{
    *out << sample.name;
}

class SampleServices : public ::testing::TestWithParam<SampleService>
{
};

const std::string SAMPLES = std::string(SCHEMACOMPILER_TEST_DATA_DIR) + "/samples/";

} // namespace

TEST_P(SampleServices, GenerateTheClassesTheSampleUses)
{
    const SampleService& sample = GetParam();
    TemporaryDirectory dir("schemac-sample");
    const Kivo::Test::CommandResult r = Kivo::Test::runSchemaCompiler(
        dir.path(), SAMPLES + sample.name + ".properties", SAMPLES + sample.name + ".wsdl");
    // Fatal, unlike the checks below: after a failed run there would be no complete output to
    // search.
    ASSERT_EQ(0, r.status) << r.output;
    // Plain substring search, so tabs, line breaks and the blank before a line break in a
    // parameter list must match exactly. A file may be listed more than once.
    for (const auto& expected : sample.expected)
        EXPECT_NE(std::string::npos, Kivo::Test::readFile(dir.file(expected.first)).find(expected.second))
            << expected.first << " lacks:\n"
            << expected.second;
    EXPECT_EQ("", Kivo::Test::compileAllForSyntax(dir.path(), {dir.path()}));
}

// The signatures show the parameter rules: inputs are passed by value or const reference, results
// follow as non-const references. In taxid the reply's countryCode becomes countryCode2 because
// the request already uses that name, and in pizzadoc a result called return becomes return_ to
// avoid the keyword.
INSTANTIATE_TEST_SUITE_P(
    SoapClients, SampleServices,
    ::testing::Values(
        SampleService{
            "thermo",
            {{"ThermoDemo.h", "namespace Kelvix {"},
             {"ThermoDemo.h", "\tvirtual void convertTemp(\n\t\tdouble temperature, \n\t\tconst std::string& "
                              "fromUnit, \n\t\tconst std::string& toUnit, \n\t\tdouble& convertTempResult) = "
                              "0;\n"},
             {"ThermoDemo.h", "\t//@ action=\"urn:kivo:samples:thermoConvertTemp\"\n"},
             {"ConvertTemp.h", "\tConvertTemp(\n\t\tdouble temperature, \n\t\tconst std::string& fromUnit, "
                               "\n\t\tconst std::string& toUnit);\n"},
             {"ConvertTempResponse.h", "\tConvertTempResponse(double convertTempResult);\n"}}},
        SampleService{
            "taxid",
            {{"TaxIdDemoService.h",
              "\tvirtual void taxIdDemo(\n\t\tconst std::string& countryCode, \n\t\tconst "
              "std::string& vatNumber, \n\t\tstd::string& countryCode2, \n\t\tstd::string& "
              "vatNumber2, \n\t\tKivo::Drovik::SchemaDateValue& requestDate, \n\t\tbool& valid, "
              "\n\t\tKivo::Nullable<std::string >& name, \n\t\tKivo::Nullable<std::string >& "
              "address) = 0;\n"},
             {"TaxIdDemoService.h", "\t\tconst Kivo::Optional<std::string >& requesterVatNumber, \n"},
             {"TaxIdDemoService.h", "\t\tKivo::Optional<std::string >& traderCityMatch, \n\t\tstd::string& "
                                    "requestIdentifier) = 0;\n"},
             {"TaxIdDemoService.h", "\t//@ action=true\n"}}},
        SampleService{
            "pizzadoc",
            {{"PizzaDeliveryService.h", "\tvirtual void getAnyPizza(Pizza& return_) = 0;\n"},
             {"PizzaDeliveryService.h", "\tvirtual void getPizzaNames(std::vector<std::string >& return_) = "
                                        "0;\n"},
             {"PizzaDeliveryService.h", "\tvirtual void getWaitTime(Kivo::Int64& return_) = 0;\n"},
             {"PizzaDeliveryService.h",
              "\tvirtual void order(\n\t\tconst DeliveryAddress& deliverTo, "
              "\n\t\tconst Pizza& pizza, \n\t\tKivo::Drovik::SchemaDateTimeValue& return_) = 0;\n"},
             {"PizzaDeliveryService12.h", "class PizzaDeliveryService12\n"},
             {"ExtTopping.h", "class ExtTopping: public Topping\n"},
             {"ExtTopping.h", "\tExtTopping(\n\t\tconst std::string& name, \n\t\tKivo::UInt32 price, "
                              "\n\t\tconst std::string& addInfo);\n"},
             {"Pizza.h", "\tstd::vector<ExtTopping > _toppings;\n"}}}));
