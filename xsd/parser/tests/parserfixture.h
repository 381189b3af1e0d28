#ifndef KIVO_XSD_PARSER_TESTS_PARSERFIXTURE_H
#define KIVO_XSD_PARSER_TESTS_PARSERFIXTURE_H

#include "kivo/exception.h"
#include "kivo/path.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/uri.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "kivo/xsd/types/schema.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace Kivo
{
namespace Test
{

// The file URI of a fixture in the test data directory (named by the build,
// so it does not depend on how the compiler spells this header's path).
inline Kivo::URI fixtureURI(const std::string& name)
{
    return Kivo::URI("file://" + std::string(SCHEMAREADER_TEST_DATA_DIR) + "/" + name);
}

// Writes documents into a directory of their own and loads them. The
// registry lives for the whole process, so every document gets a new file
// name and "@NS@" in its text becomes a namespace of its own.
class SnippetLoader
{
public:
    std::string uniqueNamespace()
    {
        static int counter = 0;
        _counter = ++counter;
        return "urn:kivo:parser:snippet:" + std::to_string(_counter);
    }

    Kivo::URI write(const std::string& text, std::string* pNamespace = nullptr)
    {
        std::string doc = text;
        const std::string ns = uniqueNamespace();
        for (std::string::size_type pos; (pos = doc.find("@NS@")) != std::string::npos;)
            doc.replace(pos, 4, ns);
        if (pNamespace)
            *pNamespace = ns;
        const std::string path = _dir.writeFile("doc" + std::to_string(_counter) + ".xsd", doc);
        return Kivo::URI("file://" + path);
    }

    // options: those of XSDContentHandler::loadXSD.
    Kivo::AutoPtr<Kivo::XSD::Types::Schema> load(const std::string& text, std::string* pNamespace = nullptr,
                                                 int options = 0)
    {
        return Kivo::XSD::Parser::XSDContentHandler::loadXSD(write(text, pNamespace), _locations, options);
    }

    std::map<std::string, std::string>& locations() { return _locations; }
    const TemporaryDirectory& directory() const { return _dir; }

private:
    TemporaryDirectory _dir{"kivo-xsdparser"};
    std::map<std::string, std::string> _locations;
    int _counter = 0;
};

// A schema document in the XML Schema namespace with prefixes xs and t (the
// document's own namespace "@NS@") around body.
inline std::string schemaText(const std::string& body, const std::string& attributes = "")
{
    return "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:t=\"@NS@\" "
           "targetNamespace=\"@NS@\" " +
           attributes + ">\n" + body + "\n</xs:schema>\n";
}

// Loads text with options and expects an exception whose message starts
// with prefix.
inline void expectLoadFails(SnippetLoader& loader, const std::string& text, const std::string& prefix,
                            int options = 0)
{
    try
    {
        loader.load(text, nullptr, options);
        ADD_FAILURE() << "no exception for " << text;
    }
    catch (const Kivo::Exception& exc)
    {
        EXPECT_EQ(0u, exc.message().find(prefix)) << exc.displayText();
    }
}

} // namespace Test
} // namespace Kivo

#endif
