// Real schemas from Debian packages (tests/corpus/<package>, each with the
// package's copyright file) through the built schema compiler: each either
// gives classes that compile, or is refused with a message that names the
// construct, or declares nothing that takes a class of its own and says so.
// One test per document, so ctest runs them side by side.
#include "generatedcode.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/xsd/codegen/generationrun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <future>
#include <iostream>
#include <string>
#include <vector>

using Kivo::Test::TemporaryDirectory;

namespace
{

// The outcome of a document whose declarations all take built-in C++ types
// (attributes, simple types, elements of simple types): exit 0, the one
// line that says so and no file.
const char* const NO_CLASS = "no class";

struct CorpusDocument
{
    const char* file;
    // Empty when the classes must compile; NO_CLASS; otherwise the refusal.
    const char* outcome;
    // A header the run writes, relative to the output directory, where the
    // document's classes are easily named; empty for none.
    const char* header = "";
};

void PrintTo(const CorpusDocument& document, std::ostream* out)
{
    *out << document.file;
}

class Corpus : public ::testing::TestWithParam<CorpusDocument>
{
};

const std::string CORPUS = std::string(SCHEMACOMPILER_CORPUS_DIR) + "/";

std::vector<std::string> subdirectories(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* pDir = ::opendir(directory.c_str()))
    {
        while (const dirent* pEntry = ::readdir(pDir))
        {
            const std::string name(pEntry->d_name);
            if (name != "." && name != ".." && pEntry->d_type == DT_DIR)
                names.push_back(directory + "/" + name);
        }
        ::closedir(pDir);
    }
    return names;
}

// The files below a directory, as paths relative to root, sorted.
void collectFiles(const std::string& root, const std::string& relative, std::vector<std::string>& files)
{
    if (DIR* pDir = ::opendir((root + relative).c_str()))
    {
        while (const dirent* pEntry = ::readdir(pDir))
        {
            const std::string name(pEntry->d_name);
            if (pEntry->d_type == DT_DIR && name != "." && name != "..")
                collectFiles(root, relative + name + "/", files);
            else if (pEntry->d_type == DT_REG)
                files.push_back(relative + name);
        }
        ::closedir(pDir);
    }
}

std::vector<std::string> filesBelow(const std::string& root)
{
    std::vector<std::string> files;
    collectFiles(root + "/", "", files);
    std::sort(files.begin(), files.end());
    return files;
}

// Constructs the compiler leaves out, each refused by name: rpc-style
// bindings; SOAP-encoded arrays and WSDL imports, with their document and
// line.
const char* const RPC_BINDING = "rpc-style SOAP binding ";
const char* const SOAP_ENCODED_ARRAY = "SOAP-encoded array (soapenc:Array) not supported: <file://";
const char* const WSDL_IMPORT = "wsdl:import not supported: <file://";

} // namespace

TEST_P(Corpus, CompilesOrIsRefusedWithAReason)
{
    const CorpusDocument& document = GetParam();
    TemporaryDirectory dir("schemac-corpus");
    const Kivo::Test::CommandResult r =
        Kivo::Test::runSchemaCompiler(dir.path(), CORPUS + "corpus.properties", CORPUS + document.file);
    const std::vector<std::string> written = filesBelow(dir.path());
    if (document.outcome == NO_CLASS)
    {
        EXPECT_EQ(0, r.status) << r.output;
        EXPECT_EQ(Kivo::XSD::CodeGen::GenerationRun::NO_CLASS_TO_WRITE + "\n", r.output);
        EXPECT_EQ(std::vector<std::string>(), written);
        return;
    }
    if (document.outcome[0])
    {
        EXPECT_EQ(70, r.status) << r.output;
        EXPECT_NE(std::string::npos, r.output.find(document.outcome)) << r.output;
        EXPECT_EQ(1, std::count(r.output.begin(), r.output.end(), '\n')) << r.output;
        return;
    }
    ASSERT_EQ(0, r.status) << r.output;
    // A run that goes through writes classes, each a header in its
    // namespace's directory and a source in that namespace's src/.
    ASSERT_FALSE(written.empty()) << r.output;
    for (const std::string& file : written)
    {
        if (file.size() > 2 && file.compare(file.size() - 2, 2, ".h") == 0)
        {
            EXPECT_TRUE(std::binary_search(written.begin(), written.end(),
                                           "src/" + file.substr(0, file.size() - 2) + ".cpp"))
                << file;
        }
    }
    if (document.header[0])
    {
        EXPECT_TRUE(std::binary_search(written.begin(), written.end(), std::string(document.header)))
            << document.header;
    }
    for (const std::string& src : subdirectories(dir.file("src")))
        EXPECT_EQ("", Kivo::Test::compileAllForSyntax(src, {dir.path()})) << src;
}

namespace
{

const CorpusDocument DOCUMENTS[] = {
    // Content items holding content items through a model group.
    CorpusDocument{"dcmtk/dsr2xml.xsd", ""},
    CorpusDocument{"docbook5-xml/docbook.xsd", "", "N0/Article.h"},
    // Global attributes only.
    CorpusDocument{"docbook5-xml/xlink.xsd", NO_CLASS},
    CorpusDocument{"docbook5-xml/xml.xsd", NO_CLASS},
    CorpusDocument{"gdal-data/gdalvrt.xsd", ""},
    CorpusDocument{"gdal-data/gmlasconf.xsd", ""},
    CorpusDocument{"gdal-data/netcdf_config.xsd", ""},
    CorpusDocument{"gdal-data/nitf.xsd", ""},
    CorpusDocument{"gdal-data/ogrvrt.xsd", ""},
    // A repeated reference to an abstract substitution group head
    // (AbstractAction) whose substitutes have anonymous types.
    CorpusDocument{"gdal-data/pdfcomposition.xsd", ""},
    CorpusDocument{"gdal-data/vdv452.xsd", ""},
    // A date and times (studyTime, seriesTime), most types' content in
    // xs:all.
    CorpusDocument{"ismrmrd-schema/ismrmrd.xsd", "", "N62/StudyInformation.h"},
    // A date, unqualified attributes, an element "product" with an
    // anonymous type beside a type "productType", and elements
    // "Benchmark" and "benchmark" with anonymous types.
    CorpusDocument{"openscap-common/xccdf/1.1/xccdf-schema.xsd", "", "N57/Benchmark_2.h"},
    CorpusDocument{"openscap-common/common/xml.xsd", NO_CLASS},
    CorpusDocument{"opensaml-schemas/cs-sstc-schema-assertion-01.xsd", ""},
    CorpusDocument{"opensaml-schemas/cs-sstc-schema-assertion-1.1.xsd", ""},
    CorpusDocument{"opensaml-schemas/cs-sstc-schema-protocol-01.xsd", ""},
    CorpusDocument{"opensaml-schemas/cs-sstc-schema-protocol-1.1.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-async-slo-v1.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-metadata-rpi-v1.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-assertion-2.0.xsd", "", "N35/Assertion.h"},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-2.0.xsd", ""},
    // The authentication context classes redefine the shared types, a
    // schema without a target namespace that takes each class's.
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-auth-telephony-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-ip-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-ippword-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-kerberos-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-mobileonefactor-reg-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-mobileonefactor-unreg-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-mobiletwofactor-reg-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-mobiletwofactor-unreg-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-nomad-telephony-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-personal-telephony-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-pgp-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-ppt-2.0.xsd", ""},
    // AuthnMethodBaseType's redefinition derives from its original.
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-pword-2.0.xsd", "", "N21/AuthnMethodBase.h"},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-session-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-smartcard-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-smartcardpki-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-softwarepki-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-spki-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-srp-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-sslcert-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-telephony-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-timesync-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-types-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-x509-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-authn-context-xmldsig-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-dce-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-ecp-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-metadata-2.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/saml-schema-protocol-2.0.xsd", ""},
    // A global attribute or two, or one element of a simple type.
    CorpusDocument{"opensaml-schemas/saml-schema-x500-2.0.xsd", NO_CLASS},
    CorpusDocument{"opensaml-schemas/saml-schema-xacml-2.0.xsd", NO_CLASS},
    CorpusDocument{"opensaml-schemas/sstc-metadata-attr.xsd", ""},
    CorpusDocument{"opensaml-schemas/sstc-request-initiation.xsd", ""},
    CorpusDocument{"opensaml-schemas/sstc-saml-attribute-ext.xsd", NO_CLASS},
    CorpusDocument{"opensaml-schemas/sstc-saml-delegation.xsd", ""},
    CorpusDocument{"opensaml-schemas/sstc-saml-idp-discovery.xsd", ""},
    CorpusDocument{"opensaml-schemas/sstc-saml-metadata-algsupport-v1.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/sstc-saml-metadata-ext-query.xsd", ""},
    CorpusDocument{"opensaml-schemas/sstc-saml-metadata-ui-v1.0.xsd", ""},
    CorpusDocument{"opensaml-schemas/sstc-saml-protocol-ext-thirdparty.xsd", ""},
    CorpusDocument{"opensaml-schemas/sstc-saml1x-metadata.xsd", NO_CLASS},
    // An element reference inside xs:all to an abstract substitution
    // group head (testSuiteFacet), repeated choices, no target
    // namespace.
    CorpusDocument{"phpunit/phpunit.xsd", "", "NoNamespace/PhpUnit.h"},
    // A type of simple content for each built-in type, xs:date and
    // xs:time among them.
    CorpusDocument{"python3-xmlschema/soap-encoding.xsd", "", "N63/Time.h"},
    // Unqualified local elements (no elementFormDefault).
    CorpusDocument{"ruby-soap4r/fault.wsdl", "", "N54/AddService.h"},
    CorpusDocument{"ruby-soap4r/hash.wsdl", RPC_BINDING},
    CorpusDocument{"ruby-soap4r/hws.wsdl", RPC_BINDING},
    CorpusDocument{"ruby-soap4r/rnn.wsdl", SOAP_ENCODED_ARRAY},
    CorpusDocument{"ruby-soap4r/SoapBoxWebService.wsdl", WSDL_IMPORT},
    CorpusDocument{"xmltooling-schemas/soap-envelope.xsd", "", "N1/Envelope.h"},
    CorpusDocument{"xmltooling-schemas/xenc-schema.xsd", ""},
    CorpusDocument{"xmltooling-schemas/xenc11-schema.xsd", ""},
    CorpusDocument{"xmltooling-schemas/xml.xsd", NO_CLASS},
    // KeyInfo's repeated choice keeps its children in document order.
    CorpusDocument{"xmltooling-schemas/xmldsig-core-schema.xsd", "", "N4/KeyInfo_Item.h"},
    CorpusDocument{"xmltooling-schemas/xmldsig11-schema.xsd", ""},
    CorpusDocument{"xmltooling-schemas/xmltooling.xsd", ""},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(DebianPackages, Corpus, ::testing::ValuesIn(DOCUMENTS));

#if defined(SCHEMACOMPILER_WSDL2H) && defined(SCHEMACOMPILER_SOAPCPP2)

// The same documents through gSOAP's two steps, as for document/literal
// (wsdl2h -x -d -P, then soapcpp2), each document given alone as to the
// schema compiler: both counts of documents that go through are printed.
// rpc-style and SOAP-encoded documents are left out of both counts: the
// schema compiler refuses them by name. A document counts for the schema
// compiler where the run ends with exit 0; Corpus checks that its classes
// compile.
TEST(CorpusComparison, DocumentsThatCompileWithEachCompiler)
{
    struct Result
    {
        bool ours;
        bool gsoap;
    };
    TemporaryDirectory dir("schemac-gsoap");
    std::vector<std::string> files;
    for (const CorpusDocument& document : DOCUMENTS)
    {
        const std::string outcome = document.outcome;
        if (outcome != RPC_BINDING && outcome != SOAP_ENCODED_ARRAY)
            files.push_back(document.file);
    }
    const auto run = [&](std::size_t index)
    {
        const std::string out = dir.file("d" + std::to_string(index));
        const std::string input = Kivo::Test::shellQuote(CORPUS + files[index]);
        const std::string header = Kivo::Test::shellQuote(out + "/doc.h");
        Result result{};
        result.ours =
            Kivo::Test::runSchemaCompiler(out + "/ours", CORPUS + "corpus.properties", CORPUS + files[index])
                .status == 0;
        result.gsoap = Kivo::Test::runWithStatus("mkdir -p " + Kivo::Test::shellQuote(out) + " && " +
                                                 SCHEMACOMPILER_WSDL2H + " -x -d -P -o " + header + " " +
                                                 input + " && " + SCHEMACOMPILER_SOAPCPP2 +
                                                 " -x -0 -C -L -I" + SCHEMACOMPILER_GSOAP_IMPORT + " -d " +
                                                 Kivo::Test::shellQuote(out) + " " + header)
                           .status == 0;
        return result;
    };
    std::vector<Result> results(files.size());
    const std::size_t width = 8;
    for (std::size_t first = 0; first < files.size(); first += width)
    {
        std::vector<std::future<Result>> batch;
        for (std::size_t i = first; i < std::min(files.size(), first + width); ++i)
            batch.push_back(std::async(std::launch::async, run, i));
        for (std::size_t i = 0; i < batch.size(); ++i)
            results[first + i] = batch[i].get();
    }
    std::size_t ours = 0;
    std::size_t gsoap = 0;
    std::string onlyGsoap;
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        ours += results[i].ours;
        gsoap += results[i].gsoap;
        if (results[i].gsoap && !results[i].ours)
            onlyGsoap += " " + files[i];
    }
    std::cout << "documents that compile, of " << files.size() << ": schema compiler " << ours
              << ", gSOAP wsdl2h + soapcpp2 " << gsoap << "\n"
              << "only with gSOAP:" << onlyGsoap << "\n";
    RecordProperty("schemacompiler", static_cast<int>(ours));
    RecordProperty("gsoap", static_cast<int>(gsoap));
    // Every document the schema compiler refuses is one the table above
    // names with its refusal.
    std::size_t refused = 0;
    for (const CorpusDocument& document : DOCUMENTS)
    {
        const std::string outcome = document.outcome;
        if (outcome != RPC_BINDING && outcome != SOAP_ENCODED_ARRAY && !outcome.empty() &&
            document.outcome != NO_CLASS)
            ++refused;
    }
    EXPECT_EQ(files.size() - refused, ours);
    EXPECT_GE(ours, gsoap) << "only with gSOAP:" << onlyGsoap;
}

#endif
