// Real schemas and WSDL documents as Debian packages ship them (copies in
// tests/data/debian, each package's directory with its copyright file). Each
// must load, and its top-level components must match an independent reading
// of the document: the counts below were taken with XPath (xmllint) over
// the children of xs:schema and wsdl:definitions.
#include "kivo/exception.h"
#include "kivo/path.h"
#include "kivo/uri.h"
#include "kivo/uristreamfactory.h"
#include "kivo/uristreamopener.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "kivo/xsd/types/definitions.h"
#include "kivo/xsd/types/schema.h"
#include "kivo/xsd/types/typesmanager.h"
#include "parserfixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

using namespace Kivo::XSD::Types;
using Kivo::XSD::Parser::XSDContentHandler;

namespace
{

const std::string DATA = std::string(SCHEMAREADER_TEST_DATA_DIR) + "/debian/";

// The documents refer to each other by their published addresses; these are
// served from the copies, and any other address fails: nothing is fetched.
const std::map<std::string, std::string> MIRROR = {
    {"http://www.upnp.org/schemas/av/upnp.xsd", "libgupnp-av-1.0-3/upnp.xsd"},
    {"http://www.upnp.org/schemas/av/av.xsd", "libgupnp-av-1.0-3/av.xsd"},
    {"http://www.upnp.org/schemas/av/didl-lite-v2.xsd", "libgupnp-av-1.0-3/didl-lite-v2.xsd"},
    {"http://dublincore.org/schemas/xmls/simpledc20021212.xsd", "libgupnp-av-1.0-3/simpledc20021212.xsd"},
    {"http://www.w3.org/2001/03/xml.xsd", "libgupnp-av-1.0-3/xml.xsd"},
    {"http://www.w3.org/2001/xml.xsd", "libgupnp-av-1.0-3/xml.xsd"},
};

class MirrorFactory : public Kivo::URIStreamFactory
{
public:
    std::istream* open(const Kivo::URI& uri) override
    {
        auto it = MIRROR.find(uri.toString());
        if (it == MIRROR.end())
            throw Kivo::FileNotFoundException("not mirrored", uri.toString());
        return new std::ifstream(DATA + it->second, std::ios::binary);
    }
};

// Named top-level components: anonymous types of elements, kept under "#"
// names, are not among them.
std::size_t namedTypes(const Schema& schema)
{
    std::size_t count = 0;
    for (const auto& entry : schema.types())
        count += entry.first.empty() || entry.first[0] != '#';
    return count;
}

struct Expected
{
    const char* document;
    const char* targetNamespace;
    std::size_t types, elements, attributes, groups, attributeGroups;
    // WSDL only: messages, port types, bindings, services.
    std::size_t messages, portTypes, bindings, services;
};

const Expected DOCUMENTS[] = {
    {"http://www.upnp.org/schemas/av/av.xsd", "urn:schemas-upnp-org:av:av", 113, 0, 0, 2, 2, 0, 0, 0, 0},
    {"http://www.upnp.org/schemas/av/upnp.xsd", "urn:schemas-upnp-org:metadata-1-0/upnp/", 43, 0, 0, 6, 5, 0,
     0, 0, 0},
    {"http://dublincore.org/schemas/xmls/simpledc20021212.xsd", "http://purl.org/dc/elements/1.1/", 1, 15, 0,
     1, 0, 0, 0, 0, 0},
    {"http://www.upnp.org/schemas/av/didl-lite-v2.xsd", "urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/", 6, 1,
     0, 4, 1, 0, 0, 0, 0},
    {"python3-xmlschema/soap-encoding.xsd", "http://schemas.xmlsoap.org/soap/encoding/", 48, 47, 4, 2, 3, 0,
     0, 0, 0},
    {"python3-xmlschema/soap-envelope.xsd", "http://schemas.xmlsoap.org/soap/envelope/", 6, 4, 3, 0, 1, 0, 0,
     0, 0},
    {"python3-xmlschema/wsdl.xsd", "http://schemas.xmlsoap.org/wsdl/", 20, 1, 2, 3, 0, 0, 0, 0, 0},
    {"python3-xmlschema/wsdl-soap.xsd", "http://schemas.xmlsoap.org/wsdl/soap/", 11, 7, 0, 0, 2, 0, 0, 0, 0},
    {"python3-xmlschema/xlink.xsd", "http://www.w3.org/1999/xlink", 16, 4, 10, 6, 6, 0, 0, 0, 0},
    {"libsoap-lite-perl/say_hello_doclit.wsdl", "urn:HelloWorld", 0, 2, 0, 0, 0, 2, 1, 1, 1},
    {"libsoap-wsdl-perl/Person.wsdl", "http://www.example.org/benchmark/", 7, 2, 0, 0, 0, 2, 1, 1, 1},
    {"ruby-soap4r/echo.wsdl", "urn:com.example:echo", 1, 2, 0, 0, 0, 2, 1, 1, 1},
    {"ruby-soap4r/stockQuoteService.wsdl", "urn:xmltoday-delayed-quotes", 0, 0, 0, 0, 0, 2, 1, 1, 1},
    {"ruby-soap4r/CampaignService.wsdl", "https://adwords.google.com/api/adwords/v2", 9, 28, 0, 0, 0, 28, 1,
     1, 1},
    {"ruby-soap4r/mms_MizGIS.wsdl", "urn:mms_MizGIS", 55, 1, 0, 0, 0, 33, 1, 1, 1},
    {"ruby-soap4r/rnn.wsdl", "http://rnn.sourceforge.jp/cgi-bin/soap", 6, 0, 0, 0, 0, 16, 1, 1, 1},
    {"ruby-soap4r/fault.wsdl", "http://fault.test/Faulttest", 0, 3, 0, 0, 0, 3, 1, 1, 1},
};

class DebianSchemasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kivo::URIStreamOpener::defaultOpener().registerStreamFactory("http", new MirrorFactory);
    }
    void TearDown() override { Kivo::URIStreamOpener::defaultOpener().unregisterStreamFactory("http"); }
};

} // namespace

TEST_F(DebianSchemasTest, LoadWithTheirTopLevelComponents)
{
    // The SOAP binding schema imports the WSDL namespace without a location.
    const std::map<std::string, std::string> locations = {{"http://schemas.xmlsoap.org/wsdl/", "wsdl.xsd"}};
    for (const Expected& e : DOCUMENTS)
    {
        SCOPED_TRACE(e.document);
        const std::string document = e.document;
        const Kivo::URI uri(document.compare(0, 5, "http:") == 0 ? document : "file://" + DATA + document);
        Kivo::AutoPtr<Schema> pSchema;
        try
        {
            // The mirror serves the http documents from the package files.
            pSchema = XSDContentHandler::loadXSD(uri, locations, XSDContentHandler::OPT_FETCH_REMOTE);
        }
        catch (const Kivo::Exception& exc)
        {
            ADD_FAILURE() << exc.displayText();
            continue;
        }
        const bool wsdl = e.messages > 0;
        if (wsdl && !TypesManager::instance().hasSchema(e.targetNamespace))
        {
            // A service description without types holds no schema.
            EXPECT_EQ(0u, e.types + e.elements);
        }
        else
        {
            const Schema& schema = wsdl ? TypesManager::instance().getSchema(e.targetNamespace) : *pSchema;
            if (!wsdl)
            {
                EXPECT_EQ(e.targetNamespace, schema.targetNamespace());
            }
            EXPECT_EQ(e.types, namedTypes(schema));
            EXPECT_EQ(e.elements, schema.elements().size());
            EXPECT_EQ(e.attributes, schema.attributes().size());
            EXPECT_EQ(e.groups, schema.groups().size());
            EXPECT_EQ(e.attributeGroups, schema.attributeGroups().size());
        }
        if (wsdl)
        {
            const Definitions& definitions = TypesManager::instance().getDefinitions(e.targetNamespace);
            EXPECT_EQ(e.messages, definitions.messages().size());
            EXPECT_EQ(e.portTypes, definitions.portTypes().size());
            EXPECT_EQ(e.bindings, definitions.bindings().size());
            EXPECT_EQ(e.services, definitions.services().size());
        }
    }
    try
    {
        TypesManager::instance().fixupSchemas();
    }
    catch (const Kivo::Exception& exc)
    {
        ADD_FAILURE() << exc.displayText();
    }
}
