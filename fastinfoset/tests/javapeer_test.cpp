// Documents exchanged with the Java Fast Infoset library: what one side
// writes, the other reads back to the same canonical XML. The peer is
// compiled from tests/peer at the start; without a JDK, the library or
// xmllint the tests skip.
#include "kivo/fastinfoset/converter.h"
#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/uuid.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace Kivo::FastInfoset;
using Kivo::Test::runCommand;
using Kivo::Test::shellQuote;

namespace
{

// Serves both as the condition for skipping and as a class path entry, so the two cannot disagree.
const std::string PEER_JAR = "/usr/share/java/FastInfoset.jar";
// Has to equal the namespace spelled out in TYPED_XML, or the canonical forms compared below
// differ.
const std::string NS = "urn:kivo:typed";

// The typed document both sides write, as XML text.
const std::string TYPED_XML =
    "<t:values xmlns:t=\"urn:kivo:typed\"><t:number>-12.5E3</t:number><t:date>2024-02-29T23:59:59Z</t:date>"
    "<t:bytes>S2l2bwD/</t:bytes><t:uuid>01234567-89ab-cdef-fedc-ba9876543210</t:uuid>"
    "<t:ints>-2147483648 0 42</t:ints><t:shorts>-32768 7</t:shorts><t:longs>-9223372036854775808 1</t:longs>"
    "<t:floats>1.5 -0.25</t:floats><t:doubles>0.5 -1024.125</t:doubles><t:booleans>true false "
    "true</t:booleans>"
    "<t:text>G\xC3\xA9n\xC3\xA9r\xC3\xA9 \xF0\x9F\x98\x80 \xF0\x90\x8D\x88</t:text></t:values>";

// Compiles the Java peer once for the whole suite and runs it as a separate process for each
// conversion. The static members carry the class directory and the reason for skipping from the
// suite setup to every test, while each test has its own working directory.
class JavaPeerTest : public ::testing::Test
{
protected:
    // An early return leaves _pClasses null. That is harmless because SetUp then skips each test
    // before peer can dereference the pointer.
    static void SetUpTestSuite()
    {
        if (!Kivo::Test::haveCommand("java") || !Kivo::Test::haveCommand("javac") ||
            ::access(PEER_JAR.c_str(), R_OK) != 0 || !Kivo::Test::haveCommand("xmllint"))
        {
            _skipReason = "needs a JDK (java, javac), " + PEER_JAR + " and xmllint";
            return;
        }
        _pClasses = std::make_unique<Kivo::Test::TemporaryDirectory>("kivo-fipeer");
        // The error stream is merged into standard output so that the compiler's messages arrive
        // in the output of the command.
        runCommand("timeout 120 javac -nowarn -cp " + PEER_JAR + " -d " + shellQuote(_pClasses->path()) +
                   " " + shellQuote(std::string(BINXML_PEER_DIR) + "/FiPeer.java") + " 2>&1");
    }

    // Drops the directory object when the suite ends instead of leaving it to the destruction of
    // static objects.
    static void TearDownTestSuite() { _pClasses.reset(); }

    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, which a skip in the suite setup
        // would not show for each test.
        if (!_skipReason.empty())
            GTEST_SKIP() << _skipReason;
    }

    // Runs the peer with the arguments; each is a path or a word.
    void peer(const std::string& command, const std::string& first, const std::string& second = "")
    {
        // The class path needs both the compiled peer and the library, joined by the colon that
        // Unix systems use. An empty second argument is left out altogether, as for the typed
        // command, which takes one path.
        runCommand("timeout 60 java -cp " + shellQuote(_pClasses->path() + ":" + PEER_JAR) + " FiPeer " +
                   command + " " + shellQuote(first) + (second.empty() ? "" : " " + shellQuote(second)));
    }

    // Canonical XML evens out attribute order, quote style and the spelling of empty elements, so
    // two files compare equal as text when they differ in nothing but such details.
    static std::string canonical(const std::string& path)
    {
        return runCommand("timeout 30 xmllint --c14n " + shellQuote(path));
    }

    std::string canonicalText(const std::string& text)
    {
        // The counter is raised before use, so the first text goes to text1.xml and later ones do
        // not overwrite it.
        return canonical(_dir.writeFile("text" + std::to_string(++_files) + ".xml", text));
    }

    std::string file(const std::string& name) { return _dir.file(name); }

    // GoogleTest builds a new fixture object for each test, so names such as ours.fi can recur in
    // several tests without clashing.
    Kivo::Test::TemporaryDirectory _dir{"kivo-fipeer-run"};
    int _files = 0;

private:
    static std::string _skipReason;
    static std::unique_ptr<Kivo::Test::TemporaryDirectory> _pClasses;
};

std::string JavaPeerTest::_skipReason;
std::unique_ptr<Kivo::Test::TemporaryDirectory> JavaPeerTest::_pClasses;

const char* const SAMPLES[] = {"ns-mixed.xml", "soap-envelope.xml", "catalog.xml"};

TEST_F(JavaPeerTest, DocumentsWrittenHereReadThere)
{
    for (const char* sample : SAMPLES)
    {
        SCOPED_TRACE(sample);
        const std::string source = std::string(BINXML_TEST_DATA_DIR) + "/" + sample;
        {
            // Both streams must be closed before the peer starts, or it could read a file whose
            // end is still buffered. Opening the output again for the next sample truncates the
            // previous one.
            std::ifstream xml(source, std::ios::binary);
            std::ofstream fis(file("ours.fi"), std::ios::binary);
            Converter::convertToFIS(xml, fis, 16, 0);
        }
        peer("fi2xml", file("ours.fi"), file("theirs.xml"));
        EXPECT_EQ(canonical(file("theirs.xml")), canonical(source));
    }
}

TEST_F(JavaPeerTest, DocumentsWrittenThereReadHere)
{
    for (const char* sample : SAMPLES)
    {
        SCOPED_TRACE(sample);
        const std::string source = std::string(BINXML_TEST_DATA_DIR) + "/" + sample;
        peer("xml2fi", source, file("theirs.fi"));
        {
            // The scope again ends before the comparison, so xmllint sees the whole of ours.xml.
            std::ifstream fis(file("theirs.fi"), std::ios::binary);
            std::ofstream xml(file("ours.xml"), std::ios::binary);
            Converter::convertToXML(fis, xml, 0);
        }
        EXPECT_EQ(canonical(file("ours.xml")), canonical(source));
    }
}

// Typed values: numbers (in the numeric alphabet and as integers and
// floating point values whose spellings both sides share), a date, octets as
// base64, a UUID, booleans and characters outside the Basic Multilingual
// Plane, in a prefixed namespace.
TEST_F(JavaPeerTest, TypedValuesBothWays)
{
    const std::string expected = canonicalText(TYPED_XML);

    {
        std::ofstream out(file("ours.fi"), std::ios::binary);
        FastInfosetWriter writer(out);
        // Writes one child of the root. The content callback runs between the start and end tags,
        // so everything it writes becomes that child's content.
        auto element = [&](const std::string& name, const std::function<void()>& content)
        {
            writer.startElement(NS, name, "t:" + name);
            content();
            writer.endElement(NS, name, "t:" + name);
        };
        writer.startDocument();
        // The mapping is announced before the element that declares it and withdrawn after that
        // element has ended.
        writer.startPrefixMapping("t", NS);
        writer.startElement(NS, "values", "t:values");
        element("number", [&] { writer.characters("-12.5E3"); });
        element("date", [&] { writer.characters("2024-02-29T23:59:59Z"); });
        // The length is passed explicitly because the data contains a zero octet. The six octets
        // 4B 69 76 6F 00 FF make two groups of three, which base64 spells S2l2 and bwD/.
        element("bytes", [&] { writer.binaryData("Kivo\0\xFF", 6); });
        element("uuid", [&] { writer.encodedData(Kivo::UUID("01234567-89ab-cdef-fedc-ba9876543210")); });
        element("ints",
                [&]
                {
                    // The lowest value is written as a subtraction because 2147483648 does not fit
                    // a 32-bit int, so negating it would not give an int literal. Successive calls
                    // within one element have to read back as one list separated by blanks.
                    for (Kivo::Int32 value : {Kivo::Int32(-2147483647 - 1), Kivo::Int32(0), Kivo::Int32(42)})
                        writer.encodedData(value);
                });
        element("shorts",
                [&]
                {
                    writer.encodedData(Kivo::Int16(-32768));
                    writer.encodedData(Kivo::Int16(7));
                });
        element("longs",
                [&]
                {
                    writer.encodedData(Kivo::Int64(-9223372036854775807LL - 1));
                    writer.encodedData(Kivo::Int64(1));
                });
        element("floats",
                [&]
                {
                    // These values, like the doubles below, are sums of powers of two. They are
                    // exact in binary, so no rounding can make the two sides print different
                    // digits.
                    writer.encodedData(1.5f);
                    writer.encodedData(-0.25f);
                });
        element("doubles",
                [&]
                {
                    writer.encodedData(0.5);
                    writer.encodedData(-1024.125);
                });
        element("booleans",
                [&]
                {
                    for (bool value : {true, false, true})
                        writer.encodedData(value);
                });
        // The last two characters, U+1F600 and U+10348, take four octets each in UTF-8 and a
        // surrogate pair in Java strings.
        element("text",
                [&] { writer.characters("G\xC3\xA9n\xC3\xA9r\xC3\xA9 \xF0\x9F\x98\x80 \xF0\x90\x8D\x88"); });
        writer.endElement(NS, "values", "t:values");
        writer.endPrefixMapping("t");
        writer.endDocument();
    }
    peer("fi2xml", file("ours.fi"), file("theirs.xml"));
    EXPECT_EQ(canonical(file("theirs.xml")), expected);

    // Now the peer produces the typed document itself, and the result must match the same expected
    // text as before.
    peer("typed", file("theirs.fi"));
    {
        std::ifstream fis(file("theirs.fi"), std::ios::binary);
        std::ofstream xml(file("ours.xml"), std::ios::binary);
        Converter::convertToXML(fis, xml, 0);
    }
    EXPECT_EQ(canonical(file("ours.xml")), expected);
}

} // namespace
