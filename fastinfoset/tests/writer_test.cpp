#include "encodingtesthelpers.h"
#include "kivo/exception.h"
#include "kivo/fastinfoset/fastinfosetparser.h"
#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/xml/attributesimpl.h"
#include "recordinghandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo::FastInfoset;
using namespace Kivo::FastInfoset::Test;
using Kivo::XML::AttributesImpl;

namespace
{

const std::string HEADER = hex("E0000001 00");

std::string document(const std::function<void(FastInfosetWriter&)>& body)
{
    std::ostringstream ostr;
    FastInfosetWriter writer(ostr);
    writer.startDocument();
    body(writer);
    writer.endDocument();
    return ostr.str();
}

TEST(FastInfosetWriterTest, ExactOctetsOfSmallDocuments)
{
    struct Case
    {
        const char* name;
        std::function<void(FastInfosetWriter&)> body;
        std::string expected;
    } cases[] = {
        {"empty element", [](FastInfosetWriter& w) { w.emptyElement("", "a", "a"); },
         HEADER + hex("3C 00 61 FF")},
        {"repeated names and short text",
         [](FastInfosetWriter& w)
         {
             w.startElement("", "r", "r");
             w.dataElement("", "a", "a", "hi");
             w.dataElement("", "a", "a", "hi");
             w.endElement("", "r", "r");
         },
         HEADER + hex("3C 00 72  3C 00 61  91 68 69  F0  01  A0  FF F0")},
        {"attribute", [](FastInfosetWriter& w) { w.dataElement("", "a", "a", "", "x", "1"); },
         HEADER + hex("7C 00 61  78 00 78  40 31  FF F0")},
        {"merged typed values",
         [](FastInfosetWriter& w)
         {
             w.startElement("", "a", "a");
             w.encodedData(static_cast<Kivo::Int32>(1));
             w.encodedData(static_cast<Kivo::Int32>(2));
             w.endElement("", "a", "a");
         },
         HEADER + hex("3C 00 61  8C 0E 05 00000001 00000002 FF")},
        {"empty attribute value is index 0",
         [](FastInfosetWriter& w) { w.dataElement("", "a", "a", "", "x", ""); },
         HEADER + hex("7C 00 61  78 00 78  FF FF F0")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(document(c.body), c.expected) << c.name;
}

TEST(FastInfosetWriterTest, EachEventReachesTheStream)
{
    // The writer collects the bits of an event and passes them on when the
    // event ends, not only at endDocument.
    std::ostringstream ostr;
    FastInfosetWriter writer(ostr);
    writer.startDocument();
    std::size_t size = ostr.str().size();
    EXPECT_EQ(size, 5u); // the header, whose last octet the flags complete
    writer.startElement("", "r", "r");
    EXPECT_GT(ostr.str().size(), size);
    size = ostr.str().size();
    writer.characters("some text");
    EXPECT_GT(ostr.str().size(), size);
}

TEST(FastInfosetWriterTest, ReplacedVocabularyForgetsNamesWritten)
{
    // Names found again by the writer's slots come from the live tables: a
    // vocabulary replaced between documents writes every name anew.
    auto body = [](FastInfosetWriter& w)
    {
        w.startElement("", "r", "r");
        w.dataElement("", "a", "a", "", "x", "1");
        w.endElement("", "r", "r");
    };
    const std::function<void(FastInfosetWriter&)> replacements[] = {
        [](FastInfosetWriter& w) { w.setDocumentVocabulary(DocumentVocabulary()); },
        [](FastInfosetWriter& w) { w.getDocumentVocabulary().reset(); },
    };
    for (const auto& replace : replacements)
    {
        std::ostringstream ostr;
        FastInfosetWriter writer(ostr);
        writer.startDocument();
        body(writer);
        writer.endDocument();
        std::size_t first = ostr.str().size();
        replace(writer);
        writer.startDocument();
        body(writer);
        writer.endDocument();
        EXPECT_EQ(ostr.str().substr(first), document(body));
    }
}

TEST(FastInfosetWriterTest, XmlDeclarationAndHeaderItems)
{
    std::ostringstream ostr;
    {
        FastInfosetWriter writer(ostr, true, DocumentVocabulary::VOC_HASH);
        std::string sys = "n.dtd";
        writer.notationDecl("n", nullptr, &sys);
        writer.startDocument();
        writer.notationDecl("late", nullptr, &sys); // after the header: dropped
        writer.emptyElement("", "a", "a");
        writer.endDocument();
    }
    std::string out = ostr.str();
    ASSERT_EQ(out.substr(0, 23), "<?xml encoding='finf'?>");
    // Presence bits: notations only (0 bit, then 0010000).
    EXPECT_EQ(out.substr(23, 5), hex("E0000001 10"));
    // One notation: 110000 11, name, system id, public id (empty: index 0), then F0.
    EXPECT_EQ(out.substr(28), hex("C3 00 6E 04 6E 2E 64 74 64 FF F0") + hex("3C 00 61 FF"));
}

TEST(FastInfosetWriterTest, IndexingLimits)
{
    std::string sixteen(16, 'x'), seventeen(17, 'y');
    std::ostringstream ostr;
    FastInfosetWriter writer(ostr);
    writer.startDocument();
    writer.startElement("", "r", "r");
    writer.characters(sixteen);
    writer.characters(seventeen);
    writer.characters(sixteen);
    writer.characters(seventeen);
    EXPECT_THROW(writer.characters(""), FISEncodingException);
    const DocumentVocabulary& voc = writer.getDocumentVocabulary();
    EXPECT_EQ(voc.vocabulary(DocumentVocabulary::CHARACTER_CONTENT_CHUNK).size(), 2u);
    bool found = false;
    voc.exists(DocumentVocabulary::CHARACTER_CONTENT_CHUNK, sixteen, found);
    EXPECT_TRUE(found);
    writer.setMaxIndexedStringLength(-1);
    writer.characters(seventeen);
    voc.exists(DocumentVocabulary::CHARACTER_CONTENT_CHUNK, seventeen, found);
    EXPECT_TRUE(found);

    // A value or text repeated in the same place is written as its index,
    // but only while the limit lets it be indexed: lowered, it goes out in
    // full again.
    for (bool attribute : {false, true})
    {
        std::ostringstream out;
        FastInfosetWriter w(out);
        w.startDocument();
        w.startElement("", "r", "r");
        std::vector<std::size_t> added;
        for (int limit : {16, 16, 8})
        {
            w.setMaxIndexedStringLength(limit);
            std::size_t before = out.str().size();
            AttributesImpl attributes;
            if (attribute)
                attributes.addAttribute("", "", "a", "CDATA", sixteen);
            w.startElement("", "e", "e", attributes);
            if (!attribute)
                w.characters(sixteen);
            w.endElement("", "e", "e");
            added.push_back(out.str().size() - before);
        }
        EXPECT_LT(added[1] + sixteen.size(), added[0]) << "attribute " << attribute;
        EXPECT_GT(added[2], sixteen.size()) << "attribute " << attribute;
    }
}

TEST(FastInfosetWriterTest, NamespacesAndRefusals)
{
    std::ostringstream ostr;
    FastInfosetWriter writer(ostr);
    writer.startDocument();
    writer.startElement("", "r", "r");
    writer.emptyElement("urn:x", "a", "");
    writer.emptyElement("urn:x", "b", "");
    writer.startPrefixMapping("xml", "urn:other");
    bool found = false;
    const DocumentVocabulary& voc = writer.getDocumentVocabulary();
    EXPECT_EQ(voc.exists(DocumentVocabulary::PREFIX, "ns1", found), 2u);
    EXPECT_EQ(voc.exists(DocumentVocabulary::PREFIX, "ns2", found), 0xFFFFFFFFu);
    try
    {
        writer.startElement("urn:x", "", "p:x");
        FAIL();
    }
    catch (const FISException& e)
    {
        EXPECT_EQ(e.message(), "Tag mismatch: p:x");
    }
    EXPECT_THROW(writer.startFragment(), FISException);
    EXPECT_THROW(writer.endFragment(), FISException);
    EXPECT_THROW(writer.characters("x", 0, -1), Kivo::InvalidArgumentException);
    EXPECT_THROW(writer.comment("x", 0, -1), Kivo::InvalidArgumentException);
    writer.startCDATA();
    EXPECT_THROW(writer.startCDATA(), FISException);
    EXPECT_THROW(writer.setDocumentVocabulary(DocumentVocabulary(DocumentVocabulary::VOC_VECTOR)),
                 Kivo::InvalidArgumentException);
}

TEST(FastInfosetWriterTest, EachDocumentStartsWithoutTheBindingsOfTheOneBefore)
{
    // The first document leaves a prefix mapped; in the next, a name in that
    // namespace gets a prefix of its own, declared, as in a new writer.
    std::ostringstream ostr;
    FastInfosetWriter writer(ostr);
    writer.startDocument();
    writer.startPrefixMapping("p", "urn:1");
    writer.emptyElement("urn:1", "e", "p:e");
    writer.endDocument();
    const std::string::size_type first = ostr.str().size();
    writer.startDocument();
    writer.emptyElement("urn:1", "e", "");
    writer.endDocument();
    EXPECT_NE(ostr.str().find("ns1", first), std::string::npos);
}

TEST(FastInfosetWriterTest, RepeatedNamespacedAttributesFollowTheBindings)
{
    // The same qualified attribute name again and again, while its prefix
    // stays bound, then given another namespace, under a rebound prefix,
    // beside an attribute that declares, and after the binding ends: each
    // must be read back in the namespace it was written in.
    const struct
    {
        const char* uri;
        const char* qname;
        const char* otherURI; // a second attribute o:y when not null
    } ELEMENTS[] = {
        {"urn:a", "p:x", nullptr}, {"urn:a", "p:x", nullptr}, {"urn:a", "p:x", nullptr},
        {"urn:b", "p:x", nullptr}, {"urn:a", "p:x", nullptr}, {"urn:a", "p:x", "urn:o"},
        {"urn:a", "p:x", nullptr}, {"urn:a", "p:x", "urn:a"}, {"urn:c", "p:x", nullptr},
        {"urn:a", "p:x", nullptr},
    };
    std::ostringstream ostr;
    FastInfosetWriter writer(ostr);
    writer.startDocument();
    writer.startPrefixMapping("p", "urn:a");
    writer.startElement("", "r", "r");
    // The parser reports names without their qualified forms.
    std::vector<std::string> expected{"startDocument", "start  r "};
    auto writeAll = [&](int value)
    {
        for (const auto& e : ELEMENTS)
        {
            AttributesImpl attributes;
            attributes.addAttribute(e.uri, "x", e.qname, "CDATA", std::to_string(value));
            std::string recorded = "start  e  [" + std::string(e.uri) + " =" + std::to_string(value) + "]";
            if (e.otherURI)
            {
                attributes.addAttribute(e.otherURI, "y", "o:y", "CDATA", "v");
                recorded += " [" + std::string(e.otherURI) + " =v]";
            }
            writer.emptyElement("", "e", "e", attributes);
            expected.push_back(recorded);
            expected.push_back("end  e ");
            ++value;
        }
    };
    writeAll(0);
    writer.endPrefixMapping("p");
    writer.startPrefixMapping("p", "urn:c");
    writeAll(100);
    writer.endElement("", "r", "r");
    writer.endDocument();
    expected.insert(expected.end(), {"end  r ", "endDocument"});

    FastInfosetParser parser;
    RecordingHandler handler;
    parser.setContentHandler(&handler);
    const std::string fis = ostr.str();
    parser.parseMemoryNP(fis.data(), fis.size());
    std::vector<std::string> seen;
    // Besides what the caller maps (urn:a on r; urn:c, never ended, from
    // the second round on), an element declares only the namespaces its own
    // attributes need: what the writer declares for one element neither
    // stays for its siblings nor binds their prefix to another namespace.
    std::vector<std::string> declared;
    bool secondRound = false;
    for (const auto& event : handler.events)
    {
        if (event.rfind("startPrefix ", 0) == 0)
            declared.push_back(event.substr(event.find('=') + 1));
        else if (event.rfind("endPrefix", 0) != 0)
        {
            secondRound = secondRound || event.find(" =100]") != std::string::npos;
            for (const auto& uri : declared)
            {
                const bool mappedByCaller =
                    (uri == "urn:a" && event == "start  r ") || (uri == "urn:c" && secondRound);
                if (!mappedByCaller)
                {
                    EXPECT_NE(event.find("[" + uri + " "), std::string::npos) << event << " declares " << uri;
                }
            }
            declared.clear();
            seen.push_back(event);
        }
    }
    EXPECT_EQ(seen, expected);
}

TEST(FastInfosetWriterTest, UnbalancedEndEventsAreRefused)
{
    std::ostringstream ostr;
    FastInfosetWriter writer(ostr);
    EXPECT_THROW(writer.endCDATA(), Kivo::IllegalStateException);
    writer.startDocument();
    writer.endDocument();
    EXPECT_THROW(writer.endDocument(), Kivo::IllegalStateException);
    EXPECT_THROW(writer.endDTD(), Kivo::IllegalStateException);
}

TEST(FastInfosetWriterTest, TooManyDistinctCommentsOverflowTheHashTable)
{
    std::ostringstream ostr;
    FastInfosetWriter writer(ostr);
    writer.startDocument();
    writer.startElement("", "r", "r");
    for (int i = 0; i < 18; ++i)
    {
        std::string c = "c" + std::to_string(i);
        writer.comment(c.data(), 0, static_cast<int>(c.size()));
    }
    EXPECT_THROW(writer.comment("last", 0, 4), Kivo::PoolOverflowException);
}

// A writer or parser made after others on the same thread starts from the
// tables they leave behind, emptied: it writes and reads every document as
// one made on a thread of its own (where nothing is left behind) does.
TEST(FastInfosetWriterTest, AnAttributeKeepsItsRememberedPrefixBesideNewOnes)
{
    // The second element's last attribute was seen with its bindings before;
    // the four before it are new, and what the writer remembers of them
    // must not become the prefix written for it.
    std::ostringstream ostr;
    FastInfosetWriter writer(ostr);
    writer.startDocument();
    writer.startPrefixMapping("a", "urn:a");
    writer.startPrefixMapping("b", "urn:b");
    writer.startElement("", "r", "r");
    AttributesImpl first;
    for (const char* name : {"n1", "n2", "n3", "k"})
        first.addAttribute("urn:a", name, std::string("a:") + name, "CDATA", "v");
    writer.emptyElement("", "e", "e", first);
    AttributesImpl second;
    for (const char* name : {"m1", "m2", "m3", "m4"})
        second.addAttribute("urn:b", name, std::string("b:") + name, "CDATA", "v");
    second.addAttribute("urn:a", "k", "a:k", "CDATA", "v");
    writer.emptyElement("", "e", "e", second);
    writer.endElement("", "r", "r");
    writer.endDocument();

    // Every attribute name written pairs its prefix with its namespace.
    const DocumentVocabulary& voc = writer.getDocumentVocabulary();
    const Vocabulary<QualifiedNameEntry>& names = voc.attributeVocabulary();
    EXPECT_EQ(names.size(), 9u); // the placeholder and eight names
    for (unsigned i = 1; i < names.size(); ++i)
    {
        const QualifiedNameEntry& name = names.value(i);
        const std::string& prefix = voc.value(DocumentVocabulary::PREFIX, name.prefixId);
        const std::string& uri = voc.value(DocumentVocabulary::NAMESPACE_NAME, name.namespaceId);
        EXPECT_EQ("urn:" + prefix, uri) << voc.value(DocumentVocabulary::LOCAL_NAME, name.localNameId);
    }
}

TEST(FastInfosetWriterTest, WritersAndParsersAfterOthersOnTheThreadAnswerAsNewOnes)
{
    const auto small = [](FastInfosetWriter& w)
    {
        AttributesImpl attributes;
        attributes.addAttribute("urn:b", "x", "b:x", "CDATA", "1");
        w.startPrefixMapping("a", "urn:a");
        w.startPrefixMapping("b", "urn:b");
        w.startElement("urn:a", "r", "a:r", attributes);
        w.dataElement("urn:a", "c", "a:c", "text");
        w.dataElement("", "d", "d", "text", "y", "2");
        w.endElement("urn:a", "r", "a:r");
    };
    // More names and values than a table left behind may hold.
    const auto large = [](FastInfosetWriter& w)
    {
        w.startElement("", "r", "r");
        for (int i = 0; i < 600; ++i)
        {
            const std::string n = "e" + std::to_string(i);
            w.dataElement("", n, n, "v" + std::to_string(i), "a" + std::to_string(i), std::to_string(i));
        }
        w.endElement("", "r", "r");
    };
    // More prefixes declared than the bindings left behind may have room for.
    const auto manyPrefixes = [](FastInfosetWriter& w)
    {
        w.startElement("", "r", "r");
        for (int i = 0; i < 300; ++i)
        {
            w.startPrefixMapping("p", "urn:" + std::to_string(i % 2));
            w.emptyElement("", "e", "e");
            w.endPrefixMapping("p");
        }
        w.endElement("", "r", "r");
    };
    // A namespace bound to a prefix in one document and to none in the
    // next, at the same point: nothing the last writer looked up answers
    // for the next.
    const auto bound = [](const std::string& prefix, const std::string& uri)
    {
        return [prefix, uri](FastInfosetWriter& w)
        {
            w.startPrefixMapping(prefix, uri);
            w.startElement("urn:x", "e", "e");
            w.emptyElement("urn:x", "f", "f");
            w.endElement("urn:x", "e", "e");
            w.endPrefixMapping(prefix);
        };
    };
    const std::vector<std::function<void(FastInfosetWriter&)>> bodies = {small,
                                                                         large,
                                                                         small,
                                                                         small,
                                                                         large,
                                                                         small,
                                                                         manyPrefixes,
                                                                         small,
                                                                         manyPrefixes,
                                                                         manyPrefixes,
                                                                         bound("p", "urn:x"),
                                                                         bound("q", "urn:y"),
                                                                         bound("p", "urn:x")};
    const auto events = [](const std::string& fis)
    {
        FastInfosetParser parser;
        RecordingHandler rec;
        parser.setContentHandler(&rec);
        parser.parseMemoryNP(fis.data(), fis.size());
        return rec.events;
    };
    const auto onOwnThread = [](const std::function<void()>& work)
    {
        std::thread thread(work);
        thread.join();
    };

    std::vector<std::string> expected;
    std::vector<std::vector<std::string>> expectedEvents;
    for (const auto& body : bodies)
    {
        onOwnThread([&] { expected.push_back(document(body)); });
        onOwnThread([&] { expectedEvents.push_back(events(expected.back())); });
    }
    onOwnThread(
        [&]
        {
            for (std::size_t i = 0; i < bodies.size(); ++i)
            {
                EXPECT_EQ(document(bodies[i]), expected[i]) << i;
                EXPECT_EQ(events(expected[i]), expectedEvents[i]) << i;
            }
        });
    ASSERT_EQ(expected[0], expected[2]);
    ASSERT_GT(expectedEvents[1].size(), 1800u);
}

} // namespace

TEST(FastInfosetWriterTest, AVocabularyChangedInPlaceGoesIntoTheHeader)
{
    // What is added to the writer's own vocabulary, also after a reset and
    // in a table emptied and filled to its former size, is written as the
    // initial vocabulary, as it is for the same vocabulary given as a copy.
    using Change = std::function<void(DocumentVocabulary&)>;
    const struct
    {
        const char* name;
        Change change;
    } cases[] = {
        {"nothing", [](DocumentVocabulary&) {}},
        {"a reset", [](DocumentVocabulary& v) { v.reset(); }},
        {"a prefix",
         [](DocumentVocabulary& v)
         {
             bool found = false;
             v.vocabulary(DocumentVocabulary::PREFIX).index("p", found);
         }},
        {"a prefix after a reset",
         [](DocumentVocabulary& v)
         {
             v.reset();
             bool found = false;
             v.vocabulary(DocumentVocabulary::PREFIX).index("p", found);
         }},
        {"a table emptied and filled again",
         [](DocumentVocabulary& v)
         {
             Vocabulary<std::string>& prefixes = v.vocabulary(DocumentVocabulary::PREFIX);
             prefixes.clear();
             bool found = false;
             prefixes.index("foo", found);
         }},
        {"an element name",
         [](DocumentVocabulary& v)
         {
             bool found = false;
             v.elementVocabulary().index(QualifiedNameEntry(1, 1, 0), found);
         }},
        {"an alphabet", [](DocumentVocabulary& v) { v.restrictedAlphabets().add("0123456789"); }},
    };
    auto writeWith = [](const std::function<void(FastInfosetWriter&)>& prepare)
    {
        std::ostringstream out;
        FastInfosetWriter writer(out);
        prepare(writer);
        writer.startDocument();
        writer.emptyElement("", "a", "a");
        writer.endDocument();
        return out.str();
    };
    const std::string fresh = writeWith([](FastInfosetWriter&) {});
    for (const auto& c : cases)
    {
        const std::string inPlace =
            writeWith([&](FastInfosetWriter& w) { c.change(w.getDocumentVocabulary()); });
        const std::string copied = writeWith(
            [&](FastInfosetWriter& w)
            {
                DocumentVocabulary v;
                c.change(v);
                w.setDocumentVocabulary(v);
            });
        EXPECT_EQ(inPlace, copied) << c.name;
        EXPECT_EQ(inPlace == fresh, std::string(c.name) == "nothing" || std::string(c.name) == "a reset")
            << c.name;
    }
}
