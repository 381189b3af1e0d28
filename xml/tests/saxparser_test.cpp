/*
 * Drives SAXParser over documents held in strings, files, streams and a pipe, and compares the
 * callbacks it makes with lists of text lines. Recorder writes such lines; the SAXParserTest
 * fixture connects one to a parser as content and error handler, while lexical and declaration
 * events need a property set by the test. Where one recorder serves several documents, its event
 * list has to be cleared between parses. Some tests compare two runs instead of using a fixed
 * list: a parser after another one, elements alone and together, a stream against memory.
 */
#include "kivo/exception.h"
#include "kivo/pipe.h"
#include "kivo/pipestream.h"
#include "kivo/textencoding.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/declhandler.h"
#include "kivo/xml/defaulthandler.h"
#include "kivo/xml/entityresolverimpl.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/lexicalhandler.h"
#include "kivo/xml/locatorimpl.h"
#include "kivo/xml/namespacestrategy.h"
#include "kivo/xml/parserengine.h"
#include "kivo/xml/saxexception.h"
#include "kivo/xml/saxparser.h"

#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

using namespace Kivo::XML;

namespace
{

// Writes every event it receives as one line of text.
class Recorder : public DefaultHandler, public LexicalHandler, public DeclHandler
{
public:
    void setDocumentLocator(const Locator* loc) override
    {
        // Kept as a bare pointer, not owned. Its answers move on with the parse, so startElement()
        // copies it to hold on to a position.
        pLocator = loc;
        add("locator");
    }
    void startDocument() override { add("startDocument"); }
    void endDocument() override { add("endDocument"); }
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override
    {
        std::string line = "start(" + uri + "," + localName + "," + qname + ")";
        // A part that the namespace mode leaves empty shows as an empty field: a:d='2' with a
        // bound to u reads [u,d,=2] with namespaces alone, [,,a:d=2] with qualified names alone
        // and [u,d,a:d=2] with both.
        for (int i = 0; i < attributes.getLength(); ++i)
        {
            line += " [" + attributes.getURI(i) + "," + attributes.getLocalName(i) + "," +
                    attributes.getQName(i) + "=" + attributes.getValue(i) + "]";
        }
        add(line);
        // The flags pile up over elements and parses, and clearing events does not reset them. The
        // pointer stays null until a first element has started.
        if (!specified)
            specified.reset(new std::vector<bool>);
        // The specified flag is read from the records of AttributesImpl, so the attributes must be
        // of that class or one derived from it; with another one this unchecked cast would be
        // undefined.
        auto& impl = static_cast<const AttributesImpl&>(attributes);
        for (const auto& attr : impl)
            specified->push_back(attr.specified);
        // Thrown after the line is recorded but before the position is, so a refused element shows
        // in events and has no entry in startPositions. The qualified name is empty with
        // namespaces alone, hence the choice.
        if (throwOnStart)
            throw XMLException("Refused element " + (qname.empty() ? localName : qname));
        if (pLocator)
            startPositions.push_back(LocatorImpl(*pLocator));
    }
    void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) override
    {
        add("end(" + uri + "," + localName + "," + qname + ")");
    }
    void characters(const XMLChar ch[], int start, int length) override
    {
        // expat may split text: join neighbouring pieces.
        std::lock_guard<std::mutex> lock(mutex);
        // The mutex is not recursive, so this works on events directly instead of calling add(),
        // which would lock it again. Joining makes the expected lists independent of how text is
        // cut: a, & and b arriving in turn become the one line text:a&b. Text is also joined
        // across callbacks that leave no line, such as startEntity().
        if (!events.empty() && events.back().compare(0, 5, "text:") == 0)
            events.back().append(ch + start, std::size_t(length));
        else
            events.push_back("text:" + std::string(ch + start, std::size_t(length)));
    }
    void processingInstruction(const XMLString& target, const XMLString& data) override
    {
        add("pi(" + target + "," + data + ")");
    }
    void startPrefixMapping(const XMLString& prefix, const XMLString& uri) override
    {
        add("prefix(" + prefix + "," + uri + ")");
    }
    void endPrefixMapping(const XMLString& prefix) override { add("endPrefix(" + prefix + ")"); }
    void skippedEntity(const XMLString& name) override { add("skipped(" + name + ")"); }

    void startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId) override
    {
        add("dtd(" + name + "," + publicId + "," + systemId + ")");
    }
    void endDTD() override { add("endDTD"); }
    // Leaves no line: a recorded entity boundary would split text that characters() now joins.
    void startEntity(const XMLString&) override {}
    void endEntity(const XMLString&) override {}
    void startCDATA() override { add("cdata"); }
    void endCDATA() override { add("endCDATA"); }
    void comment(const XMLChar ch[], int start, int length) override
    {
        add("comment:" + std::string(ch + start, std::size_t(length)));
    }

    void attributeDecl(const XMLString&, const XMLString&, const XMLString*, const XMLString*) override {}
    void elementDecl(const XMLString&, const XMLString&) override {}
    void externalEntityDecl(const XMLString& name, const XMLString* publicId,
                            const XMLString& systemId) override
    {
        add("extEntity(" + name + "," + (publicId ? *publicId : "null") + "," + systemId + ")");
    }
    void internalEntityDecl(const XMLString& name, const XMLString& value) override
    {
        add("entity(" + name + "," + value + ")");
    }

    void error(const SAXException& exc) override { add("error:" + exc.message()); }
    void fatalError(const SAXException& exc) override { add("fatal:" + exc.message()); }

    void add(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(line);
    }
    // Copies the list under the lock, for a test that looks on while another thread parses.
    // Reading events directly is for tests that parse on their own thread or have joined the other
    // one.
    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

    std::mutex mutex;
    std::vector<std::string> events;
    std::unique_ptr<std::vector<bool>> specified;
    std::vector<LocatorImpl> startPositions;
    const Locator* pLocator = nullptr;
    bool throwOnStart = false;
};

using Events = std::vector<std::string>;

// The three ways of reporting names: qualified names only; URI and local
// name; all three.
struct NamespaceMode
{
    bool namespaces, prefixes;
};
const NamespaceMode NAMESPACE_MODES[] = {{false, true}, {true, false}, {true, true}};

void setNamespaceMode(SAXParser& parser, const NamespaceMode& mode)
{
    parser.setFeature(XMLReader::FEATURE_NAMESPACES, mode.namespaces);
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, mode.prefixes);
}

class SAXParserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Comments, CDATA markers, the DTD and declarations stay out of the events until a test
        // sets the lexical or declaration property. Derived fixtures that override SetUp() have to
        // call this one.
        parser.setContentHandler(&recorder);
        parser.setErrorHandler(&recorder);
    }

    // The exception text of a failed parse, empty when it succeeded.
    std::string parseString(const std::string& xml)
    {
        try
        {
            parser.parseString(xml);
        }
        catch (Kivo::Exception& exc)
        {
            // displayText() puts the exception's name before its message, so the text also tells
            // the kind of exception. One not derived from Kivo::Exception passes through and fails
            // the test.
            return exc.displayText();
        }
        return std::string();
    }

    SAXParser parser;
    Recorder recorder;
};

TEST_F(SAXParserTest, FeaturesAndProperties)
{
    // Namespaces are on from the start and the four features below are off. Other tests rely on
    // this default when they expect a URI and local name with an empty qualified name, as in
    // start(,r,).
    EXPECT_TRUE(parser.getFeature(XMLReader::FEATURE_NAMESPACES));
    for (const XMLString& id :
         {XMLReader::FEATURE_NAMESPACE_PREFIXES, XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES,
          XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, SAXParser::FEATURE_PARTIAL_READS})
    {
        EXPECT_FALSE(parser.getFeature(id)) << id;
        parser.setFeature(id, true);
        EXPECT_TRUE(parser.getFeature(id)) << id;
    }
    EXPECT_EQ(SAXParser::FEATURE_PARTIAL_READS.substr(SAXParser::FEATURE_PARTIAL_READS.find("/features/")),
              "/features/enable-partial-reads");

    struct Row
    {
        std::function<void()> call;
        std::string expected;
    } rows[] = {
        {[&] { parser.setFeature(XMLReader::FEATURE_STRING_INTERNING, false); },
         "Unsupported SAX feature or property identifier: " + XMLReader::FEATURE_VALIDATION},
        {[&] { parser.getFeature(XMLReader::FEATURE_VALIDATION); },
         "Unsupported SAX feature or property identifier: " + XMLReader::FEATURE_VALIDATION},
        {[&] { parser.getFeature("urn:other"); },
         "Unrecognized SAX feature or property identifier: urn:other"},
        {[&] { parser.setFeature("urn:other", true); },
         "Unrecognized SAX feature or property identifier: urn:other"},
        {[&] { parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, XMLString("x")); },
         "Unsupported SAX feature or property identifier: property does not take a string value: " +
             XMLReader::PROPERTY_LEXICAL_HANDLER},
        {[&] { parser.setProperty("urn:other", XMLString("x")); },
         "Unrecognized SAX feature or property identifier: urn:other"},
        {[&] { parser.setProperty("urn:other", nullptr); },
         "Unrecognized SAX feature or property identifier: urn:other"},
        {[&] { parser.getProperty("urn:other"); },
         "Unsupported SAX feature or property identifier: urn:other"},
    };
    for (const Row& row : rows)
    {
        try
        {
            row.call();
            ADD_FAILURE() << "no exception for " << row.expected;
        }
        catch (SAXException& exc)
        {
            EXPECT_EQ(exc.displayText(), row.expected);
        }
    }

    // Recorder has several handler bases, each with its own place inside the object. The cast
    // picks the one the property stands for, and the comparison below needs the same cast, since
    // getProperty() has to give back the pointer that was set.
    parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&recorder));
    parser.setProperty(XMLReader::PROPERTY_DECLARATION_HANDLER, static_cast<DeclHandler*>(&recorder));
    EXPECT_EQ(parser.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER),
              static_cast<LexicalHandler*>(&recorder));
    EXPECT_EQ(parser.getProperty(XMLReader::PROPERTY_DECLARATION_HANDLER),
              static_cast<DeclHandler*>(&recorder));
}

TEST_F(SAXParserTest, EventsInEachNamespaceMode)
{
    // The declaration xmlns:a tells the modes apart. With qualified names alone it is an ordinary
    // attribute and makes no prefix event. With namespaces on it becomes a prefix line before the
    // element and an endPrefix line after it, and is missing from the attributes even when
    // prefixes are on as well. Attribute c has no prefix and so no URI in any row.
    const std::string doc = "<?xml version='1.0'?><a:b xmlns:a='u' c='1' a:d='2'>t<e/></a:b>";
    struct Row
    {
        bool namespaces, prefixes;
        Events expected;
    } rows[] = {
        {false,
         true,
         {"locator", "startDocument", "start(,,a:b) [,,xmlns:a=u] [,,c=1] [,,a:d=2]", "text:t", "start(,,e)",
          "end(,,e)", "end(,,a:b)", "endDocument"}},
        {true,
         false,
         {"locator", "startDocument", "prefix(a,u)", "start(u,b,) [,c,=1] [u,d,=2]", "text:t", "start(,e,)",
          "end(,e,)", "end(u,b,)", "endPrefix(a)", "endDocument"}},
        {true,
         true,
         {"locator", "startDocument", "prefix(a,u)", "start(u,b,a:b) [,c,c=1] [u,d,a:d=2]", "text:t",
          "start(,e,e)", "end(,e,e)", "end(u,b,a:b)", "endPrefix(a)", "endDocument"}},
    };
    for (const Row& row : rows)
    {
        recorder.events.clear();
        parser.setFeature(XMLReader::FEATURE_NAMESPACES, row.namespaces);
        parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, row.prefixes);
        EXPECT_EQ(parseString(doc), "");
        EXPECT_EQ(recorder.events, row.expected);
    }
}

TEST_F(SAXParserTest, OneParserReadsDocumentAfterDocument)
{
    // Whatever the document before did (fail, stop in a handler, declare
    // another encoding, parse in another namespace mode), the next one
    // gives the same events as on a fresh parser.
    const std::string doc = "<a:b xmlns:a='u' c='1'>t<e/></a:b>";
    auto eventsOf = [this](const std::string& xml)
    {
        recorder.events.clear();
        EXPECT_EQ(parseString(xml), "");
        return recorder.events;
    };
    const Events first = eventsOf(doc);
    // Ten lines: locator, startDocument, the prefix, start of a:b, the text, start and end of e,
    // end of a:b, end of the prefix, endDocument. The count keeps two equally shortened runs from
    // passing as equal.
    ASSERT_EQ(first.size(), 10u);

    // Stops with state left over: e is still open and prefix a bound when the end tag of a:b
    // arrives. Further down a handler's exception does the same at the document element. The good
    // document is read after each to see that the state is gone.
    EXPECT_NE(parseString("<a:b xmlns:a='u'><e></a:b>"), "");
    EXPECT_EQ(eventsOf(doc), first);
    recorder.throwOnStart = true;
    EXPECT_NE(parseString("<r><x/></r>"), "");
    recorder.throwOnStart = false;
    EXPECT_EQ(eventsOf(doc), first);
    // Byte E9 in ISO-8859-1 reaches the handler as the UTF-8 bytes C3 A9. The parse after it has
    // to return to the default encoding.
    EXPECT_EQ(eventsOf("<?xml version='1.0' encoding='ISO-8859-1'?><r>\xe9</r>").at(3), "text:\xc3\xa9");
    EXPECT_EQ(eventsOf(doc), first);

    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    // With namespaces on, the start of a:b is at index 3, behind the prefix line; with them off no
    // such line is made and it moves to index 2.
    EXPECT_EQ(eventsOf(doc).at(3), "start(u,b,a:b) [,c,c=1]");
    parser.setFeature(XMLReader::FEATURE_NAMESPACES, false);
    EXPECT_EQ(eventsOf(doc).at(2), "start(,,a:b) [,,xmlns:a=u] [,,c=1]");
    parser.setFeature(XMLReader::FEATURE_NAMESPACES, true);
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, false);
    EXPECT_EQ(eventsOf(doc), first);
}

// What a parser made after another on the same thread reports, against a
// parser on a thread where none was made before: nothing of the earlier
// parser's document, settings, handlers or failure may show in it.
TEST(SAXParserSpareTest, ANewParserIsNotTouchedByTheOneBeforeIt)
{
    struct Before
    {
        const char* what;
        std::function<void(SAXParser&, Recorder&)> run;
    };
    // Some of the steps below are meant to fail. Their exceptions have to stop here, since the
    // steps run inside a thread, where one that escaped would end the process.
    auto parseIgnoringErrors = [](SAXParser& parser, const std::string& xml)
    {
        try
        {
            parser.parseString(xml);
        }
        catch (Kivo::Exception&)
        {
        }
    };
    std::string large = "<r>";
    while (large.size() < 100 * 1024)
        large += "<item a='1'>text</item>";
    large += "</r>";
    const Before befores[] = {
        {"fails with elements open and a prefix bound",
         [&](SAXParser& p, Recorder&) { parseIgnoringErrors(p, "<p:r xmlns:p='urn:q'><p:s a='2'><t>"); }},
        {"stopped by a handler",
         [&](SAXParser& p, Recorder& r)
         {
             r.throwOnStart = true;
             parseIgnoringErrors(p, "<p:r xmlns:p='urn:q'><s/></p:r>");
         }},
        {"declares an entity", [&](SAXParser& p, Recorder&)
         { parseIgnoringErrors(p, "<!DOCTYPE r [<!ENTITY e 'x'>]><r>&e;</r>"); }},
        {"reads another encoding",
         [&](SAXParser& p, Recorder&)
         {
             p.setEncoding("ISO-8859-1");
             parseIgnoringErrors(p, "<r>\xe9</r>");
         }},
        {"has every handler and feature",
         [&](SAXParser& p, Recorder& r)
         {
             p.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&r));
             p.setProperty(XMLReader::PROPERTY_DECLARATION_HANDLER, static_cast<DeclHandler*>(&r));
             p.setDTDHandler(&r);
             p.setFeature(XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, true);
             p.setFeature(SAXParser::FEATURE_PARTIAL_READS, true);
             // This parse has no catch around it, so the document must be well-formed in each
             // mode. If its system id stayed behind, the error messages of the failing probes
             // would name it.
             std::istringstream in("<?xml version='1.0'?><p:r xmlns:p='urn:q'><!--c--><![CDATA[d]]></p:r>");
             InputSource source(in);
             source.setSystemId("file:///elsewhere/doc.xml");
             p.parse(&source);
         }},
        {"reads a large document", [&](SAXParser& p, Recorder&) { parseIgnoringErrors(p, large); }},
        {"uses another namespace mode",
         [&](SAXParser& p, Recorder&)
         {
             // Flips the feature relative to the mode under test, so the earlier parser differs
             // from the probing one in each mode. Starting from namespaces alone it ends up with
             // both features off.
             p.setFeature(XMLReader::FEATURE_NAMESPACES, !p.getFeature(XMLReader::FEATURE_NAMESPACES));
             parseIgnoringErrors(p, "<p:r xmlns:p='urn:q'/>");
         }},
    };
    // The probes are chosen to show leftovers. Steps above bind p to urn:q, while the first probe
    // binds it to urn:p and the second leaves it unbound, an error with namespaces on. A kept
    // entity e would let the third succeed, and a kept ISO-8859-1 the fourth, whose lone byte E9
    // is not valid UTF-8. The mismatched tags report a position, and the last probe has a comment
    // and CDATA that leave marks only with a lexical handler.
    const char* const probes[] = {
        "<p:r xmlns:p='urn:p' a='1'>t<e/></p:r>",
        "<p:r/>",
        "<r>&e;</r>",
        "<r>\xe9</r>",
        "<r>\n <s>x</t></r>",
        "<r><!--c--><![CDATA[d]]><?pi x?><q:s xmlns:q='urn:q'/></r>",
    };
    // The events and the error of a probe read by a new parser in a mode,
    // after the before step (if any) on a new parser of the same mode.
    auto probe = [&](const Before* pBefore, const NamespaceMode& mode, const std::string& xml)
    {
        Events events;
        // With a new thread for each call, nothing kept per thread by one probe can reach another.
        // The list is written before the thread ends and read after join(), so it needs no lock.
        std::thread thread(
            [&]
            {
                if (pBefore)
                {
                    // Both live in the inner block, so the earlier parser is destroyed before the
                    // probing one is made. Whatever passes between the two has to go through state
                    // outside both objects.
                    SAXParser before;
                    Recorder beforeRecorder;
                    setNamespaceMode(before, mode);
                    before.setContentHandler(&beforeRecorder);
                    before.setErrorHandler(&beforeRecorder);
                    pBefore->run(before, beforeRecorder);
                }
                SAXParser parser;
                Recorder recorder;
                setNamespaceMode(parser, mode);
                parser.setContentHandler(&recorder);
                parser.setErrorHandler(&recorder);
                try
                {
                    parser.parseString(xml);
                }
                catch (Kivo::Exception& exc)
                {
                    // As a line of the list the error takes part in the comparison: equal runs
                    // make the same callbacks and fail with the same text.
                    recorder.add("thrown:" + exc.displayText());
                }
                events = recorder.events;
            });
        thread.join();
        return events;
    };
    for (const NamespaceMode& mode : NAMESPACE_MODES)
    {
        for (const char* xml : probes)
        {
            // The reference has no earlier parser and serves all seven steps. Three modes, six
            // probes and eight runs of each make 144 threads, one after the other, which is the
            // price to weigh before adding a probe or step.
            const Events fresh = probe(nullptr, mode, xml);
            for (const Before& before : befores)
            {
                EXPECT_EQ(probe(&before, mode, xml), fresh)
                    << "after a parser that " << before.what << ", namespaces " << mode.namespaces
                    << ", prefixes " << mode.prefixes << ": " << xml;
            }
        }
    }
}

TEST_F(SAXParserTest, ManyElementNamesKeepTheirParts)
{
    // More distinct names than any cache of them holds, in two namespaces
    // and none, leaves and nested runs, each end tag checked against its
    // start tag.
    struct Mode
    {
        bool namespaces, prefixes;
    } modes[] = {{false, true}, {true, false}, {true, true}};
    for (const Mode& mode : modes)
    {
        Events expected;
        // Builds the text between the brackets of Recorder's start and end lines. For p, urn:one
        // and n0 it gives ",,p:n0" with qualified names alone, "urn:one,n0," with namespaces alone
        // and "urn:one,n0,p:n0" with both.
        auto name = [&](const std::string& prefix, const std::string& uri, const std::string& local)
        {
            const std::string qname = prefix.empty() ? local : prefix + ":" + local;
            if (!mode.namespaces)
                return ",," + qname;
            return uri + "," + local + "," + (mode.prefixes ? qname : "");
        };
        expected.push_back("start(" + name("", "", "r") + ")");
        std::vector<std::string> open;
        for (int i = 0; i < 300; ++i)
        {
            // 150 is a multiple of 3, so i and i + 150 get the same prefix as well as the same
            // local name. That makes 150 different nested names, each used twice, plus seven leaf
            // names and r.
            const std::string local = "n" + std::to_string(i % 150);
            const std::string parts[3][2] = {{"p", "urn:one"}, {"q", "urn:two"}, {"", ""}};
            const std::string& prefix = parts[i % 3][0];
            expected.push_back("start(" + name(prefix, parts[i % 3][1], local) + ")");
            open.push_back(name(prefix, parts[i % 3][1], local));
            expected.push_back("start(" + name("", "", "leaf" + std::to_string(i % 7)) + ")");
            expected.push_back("end(" + name("", "", "leaf" + std::to_string(i % 7)) + ")");
            // Every tenth element closes the run opened since.
            if (i % 10 == 9)
            {
                // At i = 9 the elements n0 to n9 are open inside one another, and their end lines
                // are due from n9 back to n0. The last run closes at i = 299 and leaves just r
                // open.
                while (!open.empty())
                {
                    expected.push_back("end(" + open.back() + ")");
                    open.pop_back();
                }
            }
        }
        // The tags close in reverse order of the expected starts still open.
        std::vector<std::string> tags;
        for (int i = 0; i < 300; ++i)
        {
            const std::string local = "n" + std::to_string(i % 150);
            const char* prefixes[] = {"p:", "q:", ""};
            tags.push_back(prefixes[i % 3] + local);
        }
        std::string rebuilt = "<r xmlns:p='urn:one' xmlns:q='urn:two'>";
        // The document comes from a second pass over the same numbers, not from expected, so both
        // passes have to agree on the prefixes, the leaf numbers and the runs of ten.
        for (int i = 0; i < 300; ++i)
        {
            rebuilt += "<" + tags[i] + "><leaf" + std::to_string(i % 7) + "/>";
            if (i % 10 == 9)
                for (int j = i; j > i - 10; --j)
                    rebuilt += "</" + tags[j] + ">";
        }
        rebuilt += "</r>";
        expected.push_back("end(" + name("", "", "r") + ")");

        recorder.events.clear();
        parser.setFeature(XMLReader::FEATURE_NAMESPACES, mode.namespaces);
        parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, mode.prefixes);
        ASSERT_EQ(parseString(rebuilt), "");
        Events elements;
        // Cutting after the first bracket drops the attributes: with qualified names alone the
        // start of r carries both xmlns declarations, which expected does not list.
        for (const std::string& event : recorder.events)
            if (event.rfind("start(", 0) == 0 || event.rfind("end(", 0) == 0)
                elements.push_back(event.substr(0, event.find(')') + 1));
        EXPECT_EQ(elements, expected) << mode.namespaces << mode.prefixes;
    }
}

TEST_F(SAXParserTest, ConsecutiveElementsKeepTheirOwnAttributesAndNames)
{
    // Each element after the other shares part of a name or value with the
    // one before: the same local name in another namespace, a URI that
    // extends the previous one, names and values that extend or shorten
    // the previous ones, siblings of other names at the same depth. Parsed
    // in one document they must give the events each gives alone.
    const std::string elements[] = {
        "<e a='1' p:b='x'/>",
        "<e a='12' q:b='x'/>",
        "<e a='1' pq:b='x'/>",
        "<e ab='1' p:b=''/>",
        "<f a='' p:bc='xy'/>",
        "<e a='1' p:b='x'/>",
        "<p:e a='1'/>",
        "<pq:e a='1' a2='2'/>",
        "<q:f><e a='1'/></q:f>",
        "<f><p:e p:a='1'/></f>",
        "<e/>",
        "<e u:b='1'/>",
        "<e uxb='1'/>",
        // The same namespace and local name under other prefixes, of the
        // same length, longer and shorter; a prefixed and an unprefixed
        // attribute of the same local name trading places.
        "<e p:b='x'/>",
        "<e r:b='x'/>",
        "<e rs:b='x'/>",
        "<e r:b='x'/>",
        "<e p:b='x' b='y'/>",
        "<e b='x' p:b='y'/>",
        "<e b='x' r:bc='y'/>",
        // Values sharing their start, longer and shorter than a few words.
        "<e a='0123456789abcdefXYZ'/>",
        "<e a='0123456789abcdefXYW'/>",
        "<e a='01'/>",
        "<e a='0123456789abcdef0123456789'/>",
        // Values written over longer ones, of 16, 10 and 8 characters.
        "<e a='fedcba9876543210'/>",
        "<e a='abcdefghij'/>",
        "<e a='ABCDEFGH'/>",
        "<e a='0123'/>",
        // A value that is the start of the previous one, then one that
        // differs from the first character on, then the same again.
        "<e a='012'/>",
        "<e a='x12'/>",
        "<e a='x12'/>",
        // Short values of the same length that differ only in the middle
        // or in the last character.
        "<e a='x92'/>",
        "<e a='x93'/>",
        "<e a='ab'/>",
        "<e a='ac'/>",
        // Names of 17 to 32 characters with their URI, told apart in the
        // middle, near the end, or by the URI alone.
        "<l1:long/>",
        "<l2:long/>",
        "<l1:long/>",
        "<l1:longname1/>",
        "<l1:longname2/>",
        "<l2:longname2/>",
    };
    // p, r and rs share one URI, so names under them differ in the prefix alone. urn:ab extends
    // urn:a, and the URI u with local name b stands beside the plain name uxb. The two long URIs
    // have equal length and differ in one character, X for h.
    const std::string declarations = " xmlns:p='urn:a' xmlns:q='urn:b' xmlns:pq='urn:ab' xmlns:u='u'"
                                     " xmlns:r='urn:a' xmlns:rs='urn:a'"
                                     " xmlns:l1='urn:abcdefghijklmn' xmlns:l2='urn:abcdefgXijklmn'";
    for (const NamespaceMode& mode : NAMESPACE_MODES)
    {
        setNamespaceMode(parser, mode);
        // The element events inside the document element.
        auto startsAndEnds = [&](SAXParser& reader, const std::string& inner)
        {
            // Both parsers report to recorder, so the reader passed in must have it as content
            // handler. Attributes stay in the lines here. The first and last line belong to r and
            // are cut off, or they would be repeated for each element read alone; both exist
            // because r encloses the rest.
            recorder.events.clear();
            reader.parseString("<r" + declarations + ">" + inner + "</r>");
            Events events;
            for (const std::string& event : recorder.events)
                if (event.rfind("start(", 0) == 0 || event.rfind("end(", 0) == 0)
                    events.push_back(event);
            return Events(events.begin() + 1, events.end() - 1);
        };
        Events alone;
        std::string together;
        for (const std::string& element : elements)
        {
            // A new parser for each element has no previous one to mix in, which makes its events
            // the reference. The same elements, in the same order, are gathered for the single
            // parse on the fixture's parser.
            SAXParser fresh;
            fresh.setContentHandler(&recorder);
            setNamespaceMode(fresh, mode);
            const Events events = startsAndEnds(fresh, element);
            alone.insert(alone.end(), events.begin(), events.end());
            together += element;
        }
        EXPECT_EQ(startsAndEnds(parser, together), alone) << mode.namespaces << mode.prefixes;
    }
}

TEST_F(SAXParserTest, AttributesReadInAnyWayOrNotAtAll)
{
    // The list is written from the parser's own only when first read: each
    // way of reading it, at any element, whether the elements before were
    // read or not, gives that element's own attributes, in every mode.
    const std::string doc = "<r xmlns:p='urn:p'><e a='1' p:b='2'/><e a='3'/><f c='4' d='5' p:e='6'/>"
                            "<e p:b='8' a='7'/><g/><e a='9'/></r>";
    // way 0 reads nothing, 1 by index, 2 by iterating, 3 looks names up
    // first and copies the list, 4 assigns it to another; the reference
    // reads every element by index and works out what the others give.
    struct Reader : DefaultHandler
    {
        void startElement(const XMLString&, const XMLString& localName, const XMLString& qname,
                          const Attributes& attributes) override
        {
            const auto& impl = static_cast<const AttributesImpl&>(attributes);
            // Seven elements start in the document. A normal reader moves to the next way at each
            // one: with next starting at 1 the ways are 1, 2, 3, 4, 0, 1, 2. A reference keeps one
            // way throughout.
            const unsigned current = reference ? referenceWay : next++ % 5;
            std::string line = (qname.empty() ? localName : qname) + ":" + std::to_string(impl.getLength());
            std::string records;
            auto record =
                [&](const XMLString& uri, const XMLString& local, const XMLString& q, const XMLString& value)
            { records += " " + uri + "|" + local + "|" + q + "=" + value; };
            if (reference)
            {
                // Works out what the two getIndex() calls of way 3 must return. Going down from
                // the last index leaves the lowest match, or -1 for none. For p:b='8' a='7' that
                // is 1/1 with both features on, -1/1 with namespaces alone, where qualified names
                // are empty, and 1/-1 with qualified names alone, where local names are.
                int byQName = -1;
                int byName = -1;
                for (int i = impl.getLength() - 1; i >= 0; --i)
                {
                    record(impl.getURI(i), impl.getLocalName(i), impl.getQName(i), impl.getValue(i));
                    byQName = impl.getQName(i) == "a" ? i : byQName;
                    byName = impl.getURI(i).empty() && impl.getLocalName(i) == "a" ? i : byName;
                }
                if (current == 3)
                    line += " " + std::to_string(byQName) + "/" + std::to_string(byName);
            }
            else if (current == 1)
            {
                // All ways that record go from the last attribute to the first, so that their
                // lines match the reference. Reading thus starts at the far end of the list.
                for (int i = impl.getLength() - 1; i >= 0; --i)
                    record(impl.getURI(i), impl.getLocalName(i), impl.getQName(i), impl.getValue(i));
            }
            else if (current == 2)
            {
                std::vector<const AttributesImpl::Attribute*> all;
                for (const auto& attr : impl)
                    all.push_back(&attr);
                for (auto it = all.rbegin(); it != all.rend(); ++it)
                    record((*it)->namespaceURI, (*it)->localName, (*it)->qname, (*it)->value);
            }
            else if (current == 3)
            {
                // The lookups come before anything else has read the attributes, and the copy is
                // made after them. Its records show whether it took over the contents.
                line +=
                    " " + std::to_string(impl.getIndex("a")) + "/" + std::to_string(impl.getIndex("", "a"));
                const AttributesImpl copy(impl);
                for (int i = copy.getLength() - 1; i >= 0; --i)
                    record(copy.getURI(i), copy.getLocalName(i), copy.getQName(i), copy.getValue(i));
            }
            else if (current == 4)
            {
                AttributesImpl other;
                other = impl;
                for (int i = other.getLength() - 1; i >= 0; --i)
                    record(other.getURI(i), other.getLocalName(i), other.getQName(i), other.getValue(i));
            }
            lines.push_back(current == 0 ? line : line + records);
        }
        unsigned next = 0;
        bool reference = false;
        unsigned referenceWay = 0;
        Events lines;
    };
    for (const NamespaceMode& mode : NAMESPACE_MODES)
    {
        setNamespaceMode(parser, mode);
        // Each start of the rotation, so that every element is read in
        // every way after elements read in the others.
        for (unsigned first = 0; first < 5; ++first)
        {
            Reader reader;
            reader.next = first;
            parser.setContentHandler(&reader);
            parser.parseString(doc);
            Events expected;
            for (unsigned i = 0; i < reader.lines.size(); ++i)
            {
                // For element i a fresh parser reads the whole document in the way the reader used
                // there, (first + i) % 5, and just line i is kept. With first 3 and element 4 that
                // is way 2. Way 0 records nothing, so its reference line is cut at the first
                // space, leaving name and length, such as e:2.
                Reader reference;
                reference.reference = true;
                reference.referenceWay = (first + i) % 5;
                SAXParser fresh;
                setNamespaceMode(fresh, mode);
                fresh.setContentHandler(&reference);
                fresh.parseString(doc);
                const std::string& line = reference.lines.at(i);
                expected.push_back(reference.referenceWay == 0 ? line.substr(0, line.find(' ')) : line);
            }
            EXPECT_EQ(reader.lines, expected) << mode.namespaces << mode.prefixes << first;
        }
    }
}

TEST_F(SAXParserTest, LexicalDTDAndDeclarationEvents)
{
    parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&recorder));
    parser.setProperty(XMLReader::PROPERTY_DECLARATION_HANDLER, static_cast<DeclHandler*>(&recorder));
    // Entity x is declared but not referenced. The ATTLIST leaves no line, as attributeDecl()
    // records none, but its default def turns up on r after the attribute written there. Inside
    // CDATA the markup characters are plain text, and the reference to e gives the text v.
    const std::string doc = "<!DOCTYPE r [<!ENTITY e 'v'><!ENTITY x SYSTEM 'x.xml'>"
                            "<!ATTLIST r d CDATA 'def'>]>"
                            "<r a='1'><!--c--><?p q?><![CDATA[<&>]]>&e;</r>";
    EXPECT_EQ(parseString(doc), "");
    Events expected = {"locator",
                       "startDocument",
                       "dtd(r,,)",
                       "entity(e,v)",
                       "extEntity(x,null,x.xml)",
                       "endDTD",
                       "start(,r,) [,a,=1] [,d,=def]",
                       "comment:c",
                       "pi(p,q)",
                       "cdata",
                       "text:<&>",
                       "endCDATA",
                       "text:v",
                       "end(,r,)",
                       "endDocument"};
    EXPECT_EQ(recorder.events, expected);
    ASSERT_TRUE(recorder.specified);
    // One start with two attributes has been recorded so far: a was written in the document, hence
    // true, and d came from the declaration, hence false.
    EXPECT_EQ(*recorder.specified, (std::vector<bool>{true, false}));

    // Without a lexical handler, comments and CDATA markers are dropped.
    parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, nullptr);
    recorder.events.clear();
    EXPECT_EQ(parseString("<r><!--c--><![CDATA[x]]></r>"), "");
    EXPECT_EQ(recorder.events,
              (Events{"locator", "startDocument", "start(,r,)", "text:x", "end(,r,)", "endDocument"}));
}

// A recorder that runs an action on the parser at each element started,
// or comment, whose name or text the action is given for.
class Switcher : public Recorder
{
public:
    using Action = std::function<void(SAXParser&, Switcher&)>;
    Switcher(SAXParser& parser, std::map<std::string, Action> actions)
        : _parser(parser), _actions(std::move(actions))
    {
    }
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override
    {
        // Recording comes before the action, so the event that triggers a change is still listed,
        // even when the action takes this handler away. The key is the local name, which is empty
        // with namespaces off, so actions on elements need them on.
        Recorder::startElement(uri, localName, qname, attributes);
        act(localName);
    }
    void comment(const XMLChar ch[], int start, int length) override
    {
        Recorder::comment(ch, start, length);
        act(std::string(ch + start, std::size_t(length)));
    }

private:
    void act(const std::string& key)
    {
        // find() adds nothing for an unknown name; the index operator would insert an empty
        // function, and calling that would throw.
        auto it = _actions.find(key);
        if (it != _actions.end())
            it->second(_parser, *this);
    }

    SAXParser& _parser;
    std::map<std::string, Action> _actions;
};

TEST_F(SAXParserTest, LexicalHandlerSetDuringTheParse)
{
    // Elements "on" and "off" set and clear the lexical handler: only the
    // comments and CDATA markers in between are reported.
    Switcher switcher(
        parser,
        {{"on", [](SAXParser& p, Switcher& self)
          { p.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&self)); }},
         {"off",
          [](SAXParser& p, Switcher&) { p.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, nullptr); }}});
    parser.setContentHandler(&switcher);
    EXPECT_EQ(
        parseString("<r><!--a--><![CDATA[1]]><on/><!--b--><![CDATA[2]]><off/><!--c--><![CDATA[3]]></r>"), "");
    // Texts 1 and 3 still arrive, since the content of a CDATA section goes to the content handler
    // whether or not its markers are reported. A change counts from the next event on: comment b
    // is listed and c is not.
    EXPECT_EQ(switcher.events, (Events{"locator", "startDocument", "start(,r,)", "text:1", "start(,on,)",
                                       "end(,on,)", "comment:b", "cdata", "text:2", "endCDATA",
                                       "start(,off,)", "end(,off,)", "text:3", "end(,r,)", "endDocument"}));
}

TEST_F(SAXParserTest, ContentHandlerSetDuringTheParse)
{
    // The content handler is taken away at element "off" and given back at
    // the comment "on" (by the lexical handler): nothing in between reaches
    // it, everything after does, the end of the element open all along
    // with its own name.
    Switcher switcher(parser, {{"off", [](SAXParser& p, Switcher&) { p.setContentHandler(nullptr); }},
                               {"on", [](SAXParser& p, Switcher& self) { p.setContentHandler(&self); }}});
    parser.setContentHandler(&switcher);
    parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&switcher));
    EXPECT_EQ(parseString("<r>a<off/>b<x y='1'>c</x><!--on--><z w='2'/>d</r>"), "");
    // The handler goes away while off is being started, so even the end of off is missing, along
    // with b, x and c. The line comment:on is there because the lexical handler is a separate
    // setting, which the action for off leaves alone.
    EXPECT_EQ(switcher.events,
              (Events{"locator", "startDocument", "start(,r,)", "text:a", "start(,off,)", "comment:on",
                      "start(,z,) [,w,=2]", "end(,z,)", "text:d", "end(,r,)", "endDocument"}));
}

TEST_F(SAXParserTest, EmptyInputHasNoElement)
{
    std::istringstream empty;
    InputSource source(empty);
    // The first round reads an empty string, the second an empty stream, and both must fail alike:
    // the document is opened and the error handler told, but no endDocument follows.
    for (int i = 0; i < 2; ++i)
    {
        recorder.events.clear();
        try
        {
            if (i == 0)
                parser.parseString("");
            else
                parser.parse(&source);
            FAIL() << "no exception";
        }
        catch (SAXParseException& exc)
        {
            EXPECT_EQ(exc.message(), "No element found in line 1 column 0");
        }
        EXPECT_EQ(recorder.events,
                  (Events{"locator", "startDocument", "error:No element found in line 1 column 0"}));
    }
}

TEST_F(SAXParserTest, ErrorsNameTheSystemIdAndPosition)
{
    Kivo::Test::TemporaryDirectory dir("kivo-sax");
    std::string path = dir.writeFile("bad.xml", "<r>\n  <a>\n  </b>\n</r>");
    try
    {
        parser.parse(path);
        FAIL() << "no exception";
    }
    catch (SAXParseException& exc)
    {
        // Lines count from 1 and columns from 0. Two blanks precede the mismatched end tag, which
        // begins at column 2; the error points to its name, at column 4.
        EXPECT_EQ(exc.message(), "Tag mismatch in '" + path + "', line 3 column 4");
        EXPECT_EQ(exc.getSystemId(), path);
        EXPECT_EQ(exc.getLineNumber(), 3);
    }
    EXPECT_EQ(recorder.events.back(), "error:Tag mismatch in '" + path + "', line 3 column 4");
    EXPECT_TRUE(std::find(recorder.events.begin(), recorder.events.end(), "endDocument") ==
                recorder.events.end());

    // A missing document: the opener's exception.
    EXPECT_THROW(parser.parse(dir.file("missing.xml")), Kivo::FileNotFoundException);

    // The parser is usable after errors.
    recorder.events.clear();
    EXPECT_EQ(parseString("<ok/>"), "");
    EXPECT_EQ(recorder.events.back(), "endDocument");
}

TEST_F(SAXParserTest, DocumentErrorsTable)
{
    // Columns are those of the offending token, counted from 0: the second x is at 9 and the
    // reference to u at 3. An unknown encoding is reported at its name, behind 20 characters up to
    // the blank and the 10 of encoding='. The unclosed element is noticed at the end of the input,
    // and the prefix errors at the element itself.
    struct Row
    {
        std::string doc;
        std::string expected;
    } rows[] = {
        {"<a>", "SAXParseException: No element found in line 1 column 3"},
        {"<a x='1' x='2'/>", "SAXParseException: Duplicate attribute in line 1 column 9"},
        {"<a/><b/>", "SAXParseException: Junk after document element in line 1 column 4"},
        {"<a>&u;</a>", "SAXParseException: Undefined entity in line 1 column 3"},
        {"<p:a/>", "SAXParseException: Unbound prefix in line 1 column 0"},
        {"<a xmlns:xml='urn:x'/>", "SAXParseException: Reserved prefix xml must not be undeclared or bound "
                                   "to another namespace in line 1 "
                                   "column 0"},
        {"<?xml version='1.0' encoding='no-such'?><a/>",
         "SAXParseException: Unknown encoding in line 1 column 30"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(parseString(row.doc), row.expected) << row.doc;
}

TEST_F(SAXParserTest, EntityExpansionStaysBounded)
{
    std::string doc =
        "<!DOCTYPE r [<!ENTITY a0 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>";
    // Each entity refers ten times to the one before, so a9 stands for 10 to the 9th copies of a0,
    // while each value written here takes just 40 characters. The parser has to give up on the
    // way.
    for (int i = 1; i < 10; ++i)
    {
        std::string prev = "&a" + std::to_string(i - 1) + ";";
        std::string value;
        for (int j = 0; j < 10; ++j)
            value += prev;
        doc += "<!ENTITY a" + std::to_string(i) + " '" + value + "'>";
    }
    doc += "]><r>&a9;</r>";
    std::string result = parseString(doc);
    // The 50 characters compared are the exception's name and the message; the position that
    // follows is left open.
    EXPECT_EQ(result.compare(0, 50, "SAXParseException: Entity expansion limit exceeded"), 0) << result;
}

TEST_F(SAXParserTest, HandlerExceptions)
{
    // XML exceptions from element callbacks are reported at the element.
    recorder.throwOnStart = true;
    // The handler's XMLException comes out as a SAXParseException with the same text and the
    // element's position added. Since r itself is refused, x is not reached.
    EXPECT_EQ(parseString("<r>\n <x/></r>"), "SAXParseException: Refused element r in line 1 column 0");
    EXPECT_EQ(recorder.events.back(), "start(,r,)"); // no further callbacks, no error handler

    // Other exceptions pass unchanged.
    struct Throwing : DefaultHandler
    {
        void characters(const XMLChar*, int, int) override { throw Kivo::IOException("stop"); }
    } throwing;
    parser.setContentHandler(&throwing);
    EXPECT_EQ(parseString("<r>text</r>"), "I/O error: stop");
}

TEST_F(SAXParserTest, AStrategyDerivedFromAGivenOneIsCalled)
{
    // The engine calls the strategies it knows directly: one derived from
    // them still has its own callbacks called, set before or during a parse.
    struct Counting : NoNamespacePrefixesStrategy
    {
        void startElement(const XMLChar* name, const XMLChar** atts, int specifiedCount,
                          ContentHandler* pContentHandler) override
        {
            // The base class still has to be called after counting: it passes the element on to
            // the content handler, and names would stay empty without it.
            ++starts;
            NoNamespacePrefixesStrategy::startElement(name, atts, specifiedCount, pContentHandler);
        }
        void endElement(const XMLChar* name, ContentHandler* pContentHandler) override
        {
            ++ends;
            NoNamespacePrefixesStrategy::endElement(name, pContentHandler);
        }
        int starts = 0;
        int ends = 0;
    };
    struct Switching : DefaultHandler
    {
        void startElement(const XMLString&, const XMLString& localName, const XMLString&,
                          const Attributes&) override
        {
            names += localName;
        }
        void endElement(const XMLString&, const XMLString& localName, const XMLString&) override
        {
            // Runs inside a callback made by the strategy being replaced, which still has to
            // finish the end of a; the new one takes over from the next element. With pEngine
            // null, as in the first parse, nothing is switched.
            if (localName == "a" && pEngine)
                pEngine->setNamespaceStrategy(pNext);
        }
        ParserEngine* pEngine = nullptr;
        NamespaceStrategy* pNext = nullptr;
        std::string names;
    };
    ParserEngine engine;
    // Strategies are created with new and not deleted by the test, which leaves them to the
    // engine. The pointer kept aside serves to read the counts and is not used once another
    // strategy has been set.
    auto* pCounting = new Counting;
    engine.setNamespaceStrategy(pCounting);
    Switching handler;
    engine.setContentHandler(&handler);
    const std::string doc = "<r xmlns='urn:x'><a/><b/><c/></r>";
    engine.parse(doc.data(), doc.size());
    EXPECT_EQ(handler.names, "rabc");
    EXPECT_EQ(pCounting->starts, 4);
    EXPECT_EQ(pCounting->ends, 4);

    // Switched to a derived one after <a/>: its callbacks take the rest.
    engine.setNamespaceStrategy(new NoNamespacePrefixesStrategy);
    auto* pLater = new Counting;
    handler.pEngine = &engine;
    handler.pNext = pLater;
    handler.names.clear();
    engine.parse(doc.data(), doc.size());
    EXPECT_EQ(handler.names, "rabc");
    // The later strategy sees b and c start, and the ends of b, c and r. The start of r and all of
    // a went to the one before, hence one more end than starts.
    EXPECT_EQ(pLater->starts, 2);
    EXPECT_EQ(pLater->ends, 3);
}

TEST_F(SAXParserTest, NoEventAfterAHandlerThrows)
{
    // expat goes on with the token at hand after a handler has stopped it:
    // the end of an empty element, the rest of a text with references, the
    // events of an external entity's parent. None of them reaches a handler.
    struct Case
    {
        // The expected events stop with the one that throws. In the first case that is the start
        // of x, so neither its end, which comes from the same token, nor the text tail may follow.
        // In the third the text arrives in pieces around the references, and nothing may come
        // after a.
        std::string doc;
        int throwAt; // the event, counted from 1, whose handler throws
        std::string events;
    } cases[] = {
        {"<r><x a='1'/>tail</r>", 2, "start:r start:x"},
        {"<r><x/><y/></r>", 3, "start:r start:x end:x"},
        {"<r>a&amp;b&lt;c</r>", 2, "start:r text:a"},
        {"<r>a&amp;b<x/></r>", 3, "start:r text:a text:&"},
        {"<r><x>t</x><!--c--></r>", 4, "start:r start:x text:t end:x"},
    };
    struct Thrower : DefaultHandler
    {
        void startElement(const XMLString&, const XMLString& localName, const XMLString&,
                          const Attributes&) override
        {
            add("start:" + localName);
        }
        void endElement(const XMLString&, const XMLString& localName, const XMLString&) override
        {
            add("end:" + localName);
        }
        void characters(const XMLChar ch[], int start, int length) override
        {
            add("text:" + std::string(ch + start, std::size_t(length)));
        }
        void add(const std::string& event)
        {
            // Written down before the count is checked, so the throwing event is part of the list.
            // With throwAt left at 0 the count, already 1 at the first check, does not match and
            // the handler just listens.
            events += (events.empty() ? "" : " ") + event;
            if (++count == throwAt)
                throw Kivo::IOException("stop");
        }
        int throwAt = 0;
        int count = 0;
        std::string events;
    };
    for (const Case& c : cases)
    {
        Thrower thrower;
        thrower.throwAt = c.throwAt;
        parser.setContentHandler(&thrower);
        EXPECT_EQ(parseString(c.doc), "I/O error: stop") << c.doc;
        EXPECT_EQ(thrower.events, c.events) << c.doc;
        // The parser reads the next document with all its events.
        Thrower after;
        parser.setContentHandler(&after);
        EXPECT_EQ(parseString(c.doc), "") << c.doc;
        // Now the document runs to its end, so there must be more events than in the stopped run;
        // an equal count would mean the parser was still silenced.
        EXPECT_GT(after.count, thrower.count) << c.doc;
    }
}

TEST_F(SAXParserTest, EncodingsFromTheDocumentAndTheRegistry)
{
    // The encoding comes from a byte order mark in the first two rows and from the declaration in
    // the others, and the text always arrives as UTF-8. The UTF-16 string needs its length, 2
    // bytes of mark and 8 characters of 2 bytes, as its zero bytes would end it early. FC becomes
    // C3 BC, and byte 80 of windows-1252 is the euro sign, E2 82 AC.
    struct Row
    {
        std::string doc;
        std::string text;
    } rows[] = {
        {"\xEF\xBB\xBF<r>\xC3\xBC</r>", "\xC3\xBC"},
        {std::string("\xFF\xFE<\0r\0>\0\xFC\0<\0/\0r\0>\0", 18), "\xC3\xBC"},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><r>\xFC</r>", "\xC3\xBC"},
        {"<?xml version='1.0' encoding='windows-1252'?><r>\x80</r>", "\xE2\x82\xAC"},
    };
    for (const Row& row : rows)
    {
        recorder.events.clear();
        EXPECT_EQ(parseString(row.doc), "");
        ASSERT_GE(recorder.events.size(), 4u);
        EXPECT_EQ(recorder.events[3], "text:" + row.text);
    }

    // An encoding the registry does not know works once it is added.
    std::string doc = "<?xml version='1.0' encoding='x-test'?><r>\x80</r>";
    EXPECT_EQ(parseString(doc), "SAXParseException: Unknown encoding in line 1 column 30");
    Kivo::TextEncoding::Ptr pEncoding = Kivo::TextEncoding::find("windows-1252");
    ASSERT_TRUE(pEncoding);
    // A name can be added once: the second call throws instead of replacing the entry, and the
    // first registration still works afterwards.
    parser.addEncoding("x-test", pEncoding.get());
    EXPECT_THROW(parser.addEncoding("x-test", pEncoding.get()), XMLException);
    recorder.events.clear();
    EXPECT_EQ(parseString(doc), "");
    EXPECT_EQ(recorder.events[3], "text:\xE2\x82\xAC");

    // A given encoding overrides the declaration.
    SAXParser latin("ISO-8859-1");
    // FC alone is not valid UTF-8, so following the declaration would make the parse fail. Read as
    // ISO-8859-1 it gives C3 BC.
    latin.setContentHandler(&recorder);
    recorder.events.clear();
    latin.parseString("<?xml version='1.0' encoding='UTF-8'?><r>\xFC</r>");
    EXPECT_EQ(recorder.events[3], "text:\xC3\xBC");
}

class ExternalEntityTest : public SAXParserTest
{
protected:
    void SetUp() override
    {
        // Connects the recorder to the parser; without this call the events checked in the tests
        // below would stay empty.
        SAXParserTest::SetUp();
        dir.writeFile("ent.xml", "<e>in entity</e>");
        dir.writeFile("bad.xml", "<e>\n <broken></e>");
        // The entities are given by file name alone, so they have to be found relative to the
        // document that declares them. This one declares y too but refers only to x, so the
        // malformed bad.xml must not matter to it.
        main = dir.writeFile("main.xml",
                             "<!DOCTYPE r [<!ENTITY x SYSTEM 'ent.xml'><!ENTITY y SYSTEM 'bad.xml'>]>"
                             "<r>&x;</r>");
        broken = dir.writeFile("broken.xml", "<!DOCTYPE r [<!ENTITY y SYSTEM 'bad.xml'>]><r>&y;</r>");
    }

    Kivo::Test::TemporaryDirectory dir{"kivo-sax-entity"};
    std::string main;
    std::string broken;
};

TEST_F(ExternalEntityTest, StayUnresolvedUnlessEnabled)
{
    try
    {
        parser.parse(main);
        FAIL() << "no exception";
    }
    catch (SAXParseException& exc)
    {
        // With the feature off, a reference to an external entity is an error, not something
        // skipped. Column 74 is the reference itself: 13 characters open the DOCTYPE, the two
        // declarations take 28 each, the end of the DOCTYPE 2 and the start tag of r 3.
        EXPECT_EQ(exc.message(),
                  "Error in processing external entity reference in '" + main + "', line 1 column 74");
    }

    // A resolver of the caller's is not asked while the feature is off.
    struct CountingResolver : EntityResolver
    {
        int calls = 0;
        InputSource* resolveEntity(const XMLString*, const XMLString&) override
        {
            ++calls;
            return nullptr;
        }
        void releaseInputSource(InputSource*) override {}
    } resolver;
    parser.setEntityResolver(&resolver);
    EXPECT_THROW(parser.parse(main), SAXParseException);
    EXPECT_EQ(resolver.calls, 0);
}

TEST_F(ExternalEntityTest, ReadWhenEnabled)
{
    parser.setFeature(XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, true);
    parser.parse(main);
    // The entity's element appears in place of the reference, inside r, with no second locator or
    // startDocument for the extra file.
    Events expected = {"locator",        "startDocument", "start(,r,)", "start(,e,)",
                       "text:in entity", "end(,e,)",      "end(,r,)",   "endDocument"};
    EXPECT_EQ(recorder.events, expected);

    // An error inside the entity names the entity; the error handler sees it
    // once.
    recorder.events.clear();
    std::string entity = dir.file("bad.xml");
    try
    {
        parser.parse(broken);
        FAIL() << "no exception";
    }
    catch (SAXParseException& exc)
    {
        // The position is counted in bad.xml: on its second line a blank and the eight characters
        // of the unclosed tag come before the end tag, whose name is at column 11.
        EXPECT_EQ(exc.message(), "Tag mismatch in '" + entity + "', line 2 column 11");
    }
    // The failure ends both the entity and the document referring to it; the count shows that the
    // outer one does not report it again.
    EXPECT_EQ(std::count_if(recorder.events.begin(), recorder.events.end(),
                            [](const std::string& e) { return e.compare(0, 6, "error:") == 0; }),
              1);
}

TEST(EntityResolverImplTest, OpensAndReleases)
{
    Kivo::Test::TemporaryDirectory dir("kivo-resolver");
    std::string path = dir.writeFile("doc.xml", "<r/>");
    EntityResolverImpl resolver;
    // The source returned, with its open stream, is the caller's until it goes back through
    // releaseInputSource(), once for each. A null public id leaves that of the source empty.
    InputSource* pSource = resolver.resolveEntity(nullptr, path);
    EXPECT_EQ(pSource->getSystemId(), path);
    EXPECT_EQ(pSource->getPublicId(), "");
    ASSERT_NE(pSource->getByteStream(), nullptr);
    std::string text;
    std::getline(*pSource->getByteStream(), text);
    EXPECT_EQ(text, "<r/>");
    resolver.releaseInputSource(pSource);

    XMLString pub = "-//pub";
    pSource = resolver.resolveEntity(&pub, path);
    EXPECT_EQ(pSource->getPublicId(), pub);
    resolver.releaseInputSource(pSource);

    resolver.releaseInputSource(new InputSource("no stream"));
    EXPECT_THROW(resolver.releaseInputSource(nullptr), Kivo::NullPointerException);
    EXPECT_THROW(resolver.resolveEntity(nullptr, dir.file("missing.xml")), Kivo::FileNotFoundException);
}

TEST_F(SAXParserTest, LocatorSnapshotsFreeze)
{
    EXPECT_EQ(parseString("<r>\n  <a/>\n</r>"), "");
    // The positions were copied when the two elements started and are read after the parser has
    // moved on to the last line, so they must not have followed it.
    ASSERT_EQ(recorder.startPositions.size(), 2u);
    EXPECT_EQ(recorder.startPositions[0].getLineNumber(), 1);
    EXPECT_EQ(recorder.startPositions[1].getLineNumber(), 2);
    EXPECT_EQ(recorder.startPositions[1].getColumnNumber(), 2);
    LocatorImpl none;
    EXPECT_EQ(none.getLineNumber(), 0);
    EXPECT_EQ(none.getSystemId(), "");
}

// What a parse reports of a document: its events, each piece of text as
// the handler got it, and where each element started.
struct StreamParse
{
    Events events;
    // The length of each characters() call. Recorder joins neighbouring text, so text cut in other
    // places would look the same in events; this list makes the cuts part of the comparison.
    std::vector<int> pieces;
    std::vector<std::pair<int, int>> starts;
    bool operator==(const StreamParse& other) const
    {
        return events == other.events && pieces == other.pieces && starts == other.starts;
    }
};

StreamParse parseWith(const std::function<void(SAXParser&)>& parse)
{
    struct PieceRecorder : Recorder
    {
        void characters(const XMLChar ch[], int start, int length) override
        {
            pieces.push_back(length);
            Recorder::characters(ch, start, length);
        }
        std::vector<int> pieces;
    } recorder;
    SAXParser parser;
    parser.setContentHandler(&recorder);
    parse(parser);
    StreamParse result{recorder.events, recorder.pieces, {}};
    for (const LocatorImpl& position : recorder.startPositions)
        result.starts.emplace_back(position.getLineNumber(), position.getColumnNumber());
    return result;
}

TEST(SAXParserStreamTest, FilesAndStringsGiveTheEventsOfTheDocumentInMemory)
{
    // Lines of text with an element now and then, well past the block a
    // stream is read in, and a line longer than a block.
    std::string xml = "<?xml version='1.0'?>\n<doc>\n";
    for (int i = 0; i < 6000; ++i)
        xml += i % 500 == 0 ? "<mark n='" + std::to_string(i) + "'/>text\n"
                            : "a line of text, number " + std::to_string(i) + "\n";
    xml += std::string(100000, 'x') + "<end/>\n</doc>\n";
    // Guards the premise: a document that fitted into too few blocks would not show whether their
    // borders change the events.
    ASSERT_GT(xml.size(), 3u * 65536u);
    Kivo::Test::TemporaryDirectory dir("kivo-sax-stream");
    const std::string path = dir.writeFile("doc.xml", xml);

    const StreamParse inMemory = parseWith([&](SAXParser& parser) { parser.parseString(xml); });
    ASSERT_EQ(inMemory.starts.size(), 14u);
    EXPECT_EQ(inMemory.starts.back(), std::make_pair(6003, 100000));
    const StreamParse fromString = parseWith(
        [&](SAXParser& parser)
        {
            std::istringstream istr(xml);
            InputSource source(istr);
            parser.parse(&source);
        });
    EXPECT_TRUE(fromString == inMemory);
    const StreamParse fromFile = parseWith(
        [&](SAXParser& parser)
        {
            // Binary mode keeps line ends as they are in the file, so that the stream gives the
            // same bytes as the string.
            std::ifstream istr(path, std::ios::binary);
            InputSource source(istr);
            parser.parse(&source);
        });
    EXPECT_TRUE(fromFile == inMemory);
}

TEST(SAXParserStreamTest, AStreamThatCannotTellWhatItHoldsIsReadInBlocks)
{
    // A buffer that serves a document larger than a block, 4 KiB at a
    // time, and fails when asked how much it holds.
    struct SilentBuf : std::streambuf
    {
        std::string data;
        std::size_t served = 0;
        // Reached when a stream buffer with nothing at hand is asked for its count, as by
        // in_avail(). The parse has to get over the exception and go on reading.
        std::streamsize showmanyc() override { throw std::runtime_error("cannot tell"); }
        int_type underflow() override
        {
            if (served == data.size())
                return traits_type::eof();
            // Each call exposes at most 4096 bytes: the 100017 of the document make 24 full pieces
            // and one of 1713, then the end is reported. served has moved on by the time of the
            // return, so the piece's first character is at served - n.
            const std::size_t n = std::min<std::size_t>(4096, data.size() - served);
            setg(&data[served], &data[served], &data[served] + n);
            served += n;
            return traits_type::to_int_type(data[served - n]);
        }
    } buf;
    buf.data = "<doc>" + std::string(100000, 'x') + "<end/></doc>";
    std::istream istr(&buf);
    InputSource source(istr);
    const StreamParse parsed = parseWith([&](SAXParser& parser) { parser.parse(&source); });
    // Locator, startDocument, start of doc, the text, start and end of end, end of doc and
    // endDocument. The text is one line although it takes many reads.
    ASSERT_EQ(parsed.events.size(), 8u);
    EXPECT_EQ(parsed.events[3], "text:" + std::string(100000, 'x'));
    EXPECT_EQ(parsed.events[4], "start(,end,)");
}

TEST_F(SAXParserTest, CharacterStreamWinsOverByteStream)
{
    std::istringstream bytes("<bytes/>"), chars("<chars/>");
    InputSource source;
    // Each stream has a root of its own name, so the element reported tells which one was read.
    source.setByteStream(bytes);
    source.setCharacterStream(chars);
    parser.parse(&source);
    EXPECT_EQ(recorder.events[2], "start(,chars,)");
}

TEST_F(SAXParserTest, FailingStreamIsAnError)
{
    // A stream buffer that delivers the start of a document, then fails.
    struct FailingBuf : std::streambuf
    {
        std::string data = "<r><a/>";
        bool served = false;
        int_type underflow() override
        {
            // A stream that had merely ended would report eof here. The parser has to tell the two
            // apart, or the unclosed r would give "No element found" instead of the read error.
            if (served)
                throw std::runtime_error("device failed");
            served = true;
            setg(&data[0], &data[0], &data[0] + data.size());
            return traits_type::to_int_type(data[0]);
        }
    } buf;
    std::istream stream(&buf);
    InputSource source(stream);
    std::string result;
    try
    {
        parser.parse(&source);
    }
    catch (Kivo::Exception& exc)
    {
        result = exc.displayText();
    }
    EXPECT_EQ(result.compare(0, 38, "SAXParseException: Error reading input"), 0) << result;
    EXPECT_TRUE(std::find(recorder.events.begin(), recorder.events.end(), "endDocument") ==
                recorder.events.end());
}

TEST_F(SAXParserTest, PartialReadsDeliverWhatHasArrived)
{
    Kivo::Pipe pipe;
    parser.setFeature(SAXParser::FEATURE_PARTIAL_READS, true);
    std::atomic<bool> done(false);
    // The parse blocks while the pipe is empty and open, so it gets its own thread, and this one
    // writes and watches. The fixture's parser is not touched here before the join.
    std::thread reader(
        [&]
        {
            Kivo::PipeInputStream istr(pipe);
            InputSource source(istr);
            try
            {
                parser.parse(&source);
            }
            catch (...)
            {
                // A failed parse shows in the events checked below; the thread must not end the process.
            }
            done = true;
        });
    std::string head = "<root><first/>";
    pipe.writeData(head.data(), int(head.size()));
    auto sawFirst = [&]
    {
        Events events = recorder.snapshot();
        return std::find(events.begin(), events.end(), "start(,first,)") != events.end();
    };
    // Kept and checked after the join: leaving the test here would destroy a thread that is still
    // joinable, which ends the process.
    bool delivered = Kivo::Test::waitUntil(sawFirst);
    // The root's end tag is not written yet and the pipe is open, so the parse must still be
    // waiting, and first was delivered from a part of the document.
    EXPECT_FALSE(done);
    std::string tail = "</root>";
    pipe.writeData(tail.data(), int(tail.size()));
    // Closing the write end gives the reader its end of input; without it join() could wait
    // forever.
    pipe.close(Kivo::Pipe::CLOSE_WRITE_END);
    reader.join();
    EXPECT_TRUE(delivered);
    EXPECT_EQ(recorder.snapshot().back(), "endDocument");
}

} // namespace
