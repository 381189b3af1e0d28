#include "kivo/exception.h"
#include "kivo/filestreamfactory.h"
#include "kivo/path.h"
#include "kivo/uri.h"
#include "kivo/uriredirection.h"
#include "kivo/uristreamopener.h"

#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace Kivo;

namespace
{

std::string readAll(std::istream* pStream)
{
    std::unique_ptr<std::istream> owner(pStream);
    std::ostringstream out;
    out << pStream->rdbuf();
    return out.str();
}

// Serves "mem" URIs from memory, or moves every request to a fixed target.
class TestFactory : public URIStreamFactory
{
public:
    explicit TestFactory(const std::string& redirectTo = std::string(), int* pCalls = nullptr)
        : _redirectTo(redirectTo), _pCalls(pCalls)
    {
    }

    std::istream* open(const URI& uri) override
    {
        if (_pCalls)
            ++*_pCalls;
        if (!_redirectTo.empty())
            throw URIRedirection(_redirectTo);
        return new std::istringstream("content of " + uri.getPath());
    }

private:
    std::string _redirectTo;
    int* _pCalls;
};

class URIStreamOpenerTest : public testing::Test
{
protected:
    Kivo::Test::TemporaryDirectory dir{"kivo-uriopener"};
    URIStreamOpener opener;
};

TEST_F(URIStreamOpenerTest, OpensFilesByPathOrFileURI)
{
    std::string path = dir.writeFile("doc.txt", "hello");
    dir.writeFile("sibling.txt", "sib");
    EXPECT_EQ(readAll(opener.open(path)), "hello");
    EXPECT_EQ(readAll(opener.open("file://" + path)), "hello");
    EXPECT_EQ(readAll(opener.open(URI("file://" + path))), "hello");
    EXPECT_EQ(readAll(opener.open(URI(path))), "hello");
    // Relative to a base that names a file: its directory; an absolute
    // second path stands alone.
    EXPECT_EQ(readAll(opener.open(path, "sibling.txt")), "sib");
    EXPECT_EQ(readAll(opener.open(dir.file("other.txt"), path)), "hello");
    EXPECT_EQ(readAll(opener.open("file://" + path, "sibling.txt")), "sib");
}

TEST_F(URIStreamOpenerTest, DotSlashURIPathIsRelativeToCurrentDirectory)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    dir.writeFile("here.txt", "here");
    std::string text;
    EXPECT_NO_THROW(text = readAll(opener.open(URI("./here.txt"))));
    EXPECT_EQ(text, "here");
    EXPECT_EQ(readAll(opener.open("here.txt")), "here");
    ASSERT_EQ(::chdir(cwd), 0);
}

TEST_F(URIStreamOpenerTest, UnregisteredSchemes)
{
    // As a string, an address of an unknown scheme is just a path that is
    // not there; as a URI it names the missing scheme.
    EXPECT_THROW(readAll(opener.open("http://example.invalid/doc.xml")), FileException);
    try
    {
        opener.open(URI("http://user:secret@example.invalid/doc.xml"));
        FAIL() << "no exception";
    }
    catch (UnknownURISchemeException& exc)
    {
        EXPECT_EQ(exc.message(), "http://example.invalid/doc.xml");
    }
}

TEST_F(URIStreamOpenerTest, FileFactoryReportsTheNativePath)
{
    FileStreamFactory factory;
    try
    {
        factory.open(Path(dir.file("missing.txt")));
        FAIL() << "no exception";
    }
    catch (FileNotFoundException& exc)
    {
        EXPECT_EQ(exc.message(), dir.file("missing.txt"));
    }
    EXPECT_THROW(factory.open(URI("mem:/x")), AssertionViolationException);
}

TEST_F(URIStreamOpenerTest, RegistrationErrorsLeaveTheRegistryAlone)
{
    opener.registerStreamFactory("mem", new TestFactory);
    EXPECT_TRUE(opener.isSchemeSupported("mem"));
    EXPECT_FALSE(opener.isSchemeSupported("MEM"));
    std::unique_ptr<TestFactory> second(new TestFactory("mem://elsewhere/x"));
    try
    {
        opener.registerStreamFactory("mem", second.get());
        FAIL() << "no exception";
    }
    catch (ExistsException& exc)
    {
        EXPECT_EQ(exc.message(), "An URIStreamFactory for the given scheme has already been registered: mem");
    }
    EXPECT_EQ(readAll(opener.open("mem:/a")), "content of /a");
    EXPECT_THROW(opener.registerStreamFactory("x", nullptr), NullPointerException);
    try
    {
        opener.unregisterStreamFactory("x");
        FAIL() << "no exception";
    }
    catch (NotFoundException& exc)
    {
        EXPECT_EQ(exc.message(), "No URIStreamFactory has been registered for the given scheme: x");
    }

    // Without the registered file factory, paths still open through the
    // fallback, file URIs do not.
    std::string path = dir.writeFile("doc.txt", "hello");
    opener.unregisterStreamFactory("file");
    EXPECT_EQ(readAll(opener.open(path)), "hello");
    EXPECT_THROW(opener.open(URI("file://" + path)), UnknownURISchemeException);
}

TEST_F(URIStreamOpenerTest, RedirectsStopAtTheLimit)
{
    int calls = 0;
    opener.registerStreamFactory("loop", new TestFactory("loop://host/again", &calls));
    try
    {
        opener.open(URI("loop://user:secret@host/start"));
        FAIL() << "no exception";
    }
    catch (IOException& exc)
    {
        EXPECT_EQ(exc.message(), "Too many redirects while opening URI: loop://host/start");
    }
    EXPECT_EQ(calls, URIStreamOpener::MAX_REDIRECTS);
}

TEST_F(URIStreamOpenerTest, RedirectTargets)
{
    std::string local = dir.writeFile("local.txt", "local data");
    struct Row
    {
        std::string target;
        std::string expected; // content read, or the exception text
    } rows[] = {
        {"mem://host/moved", "content of /moved"},
        // Relative: taken against the URI that moved, so it stays on "net".
        {"/moved-here", "I/O error: Too many redirects while opening URI: net://host/start"},
        {"other://host/x", "Unknown URI scheme: other://host/x; redirected from net://host/start"},
        {"file://" + local, "I/O error: Redirect to a non-network URI refused: file://" + local +
                                "; redirected from net://host/start"},
        {"file://localhost" + local, "I/O error: Redirect to a non-network URI refused: file://localhost" +
                                         local + "; redirected from net://host/start"},
        {"mem:/nohost", "I/O error: Redirect to a non-network URI refused: mem:/nohost; redirected from "
                        "net://host/start"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.target);
        std::unique_ptr<URIStreamOpener> pOpener(new URIStreamOpener);
        pOpener->registerStreamFactory("net", new TestFactory(row.target));
        pOpener->registerStreamFactory("mem", new TestFactory);
        std::string result;
        try
        {
            result = readAll(pOpener->open(URI("net://pw:secret@host/start")));
        }
        catch (Exception& exc)
        {
            result = exc.displayText();
        }
        EXPECT_EQ(result, row.expected);
        EXPECT_EQ(result.find("secret"), std::string::npos);
        // As a string the refused redirect is refused just the same: the
        // local file is never read.
        if (row.target.find(local) != std::string::npos)
        {
            EXPECT_THROW(readAll(pOpener->open("net://host/start")), IOException);
        }
    }
}

TEST_F(URIStreamOpenerTest, ALocationOfAnotherSchemeThanItsBaseIsOpenedByItsOwnFactory)
{
    std::string local = dir.writeFile("local.txt", "local data");
    opener.registerStreamFactory("net", new TestFactory);
    opener.registerStreamFactory("mem", new TestFactory);
    const struct
    {
        std::string base;
        std::string location;
        std::string expected; // content read, or the exception text
    } rows[] = {
        {"net://host/dir/doc.xml", "part.xml", "content of /dir/part.xml"},
        {"net://host/dir/doc.xml", "mem://other/x", "content of /x"},
        {"file://" + local, "mem:/a", "content of /a"},
        {"mem:/a", "file://" + local, "local data"},
        {"file://" + local, "other:/x", "Unknown URI scheme: other:/x"},
        // A network document never leads to a local file.
        {"net://pw:secret@host/doc.xml", "file://" + local,
         "I/O error: Reference to a non-network URI refused: file://" + local +
             "; relative to net://host/doc.xml"},
        {"net://host/doc.xml", "mem:/nohost",
         "I/O error: Reference to a non-network URI refused: mem:/nohost; relative to net://host/doc.xml"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.base + " + " + row.location);
        std::string result;
        try
        {
            result = readAll(opener.open(row.base, row.location));
        }
        catch (Exception& exc)
        {
            result = exc.displayText();
        }
        EXPECT_EQ(result, row.expected);
    }
}

TEST_F(URIStreamOpenerTest, AFactorysFailureIsNotTakenForAPath)
{
    // Serves nothing: every document is missing.
    class FailingFactory : public URIStreamFactory
    {
    public:
        std::istream* open(const URI& uri) override { throw IOException("Not Found", uri.toString()); }
    };
    opener.registerStreamFactory("net", new FailingFactory);
    // A file that the path reading of the address would name.
    ASSERT_EQ(::mkdir(dir.file("net:").c_str(), 0700), 0);
    dir.writeFile("net:/doc.txt", "local data");
    const std::string cwd = dir.path();
    const struct
    {
        std::function<std::istream*()> open;
        const char* expected;
    } rows[] = {
        {[&] { return opener.open("net:/doc.txt"); }, "I/O error: Not Found: net:/doc.txt"},
        {[&] { return opener.open("net:/a.txt", "doc.txt"); }, "I/O error: Not Found: net:/doc.txt"},
        {[&] { return opener.open(dir.file("net:/doc.txt")); }, "local data"},
        {[&] { return opener.open("other:/doc.txt"); }, "file not found"},
    };
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
    for (const auto& row : rows)
    {
        std::string result;
        try
        {
            result = readAll(row.open());
        }
        catch (FileNotFoundException&)
        {
            result = "file not found";
        }
        catch (Exception& exc)
        {
            result = exc.displayText();
        }
        EXPECT_EQ(result, row.expected);
    }
    ASSERT_EQ(::chdir(previous), 0);
}

TEST(URIRedirectionTest, CopiesItsTarget)
{
    URIRedirection a("http://a/"), b("http://b/");
    a = b;
    URIRedirection c(a);
    EXPECT_EQ(c.uri(), "http://b/");
}

} // namespace
