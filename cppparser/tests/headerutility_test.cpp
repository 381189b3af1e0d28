/*
 * Exercises the way from header files to the symbol model: choosing files by pattern, running a
 * preprocessor in a private temporary directory, parsing its output and removing it. Shell scripts
 * stand in for the preprocessor where arguments, failures or cleanup are checked; the tests that
 * need real output use g++ and are skipped without it. Parsed symbols land in the process-wide
 * root name space, so the tests with small headers delete what they parsed. TMPDIR and PATH are
 * changed only for the length of a test.
 */
#include "kivo/cppparser/enum.h"
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/typedef.h"
#include "kivo/cppparser/utility.h"
#include "kivo/cppparser/variable.h"

#include "kivo/environment.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/glob.h"
#include "kivo/path.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace Kivo::CppParser;
using Kivo::Test::TemporaryDirectory;

namespace
{

// Sets an environment variable for the life of the object.
class EnvironmentScope
{
public:
    // The initializers run in the order of the member declarations, so _had is known when _old
    // reads the variable; all three are set before the new value replaces the old one.
    EnvironmentScope(const std::string& name, const std::string& value)
        : _name(name), _had(::getenv(name.c_str()) != nullptr), _old(_had ? ::getenv(name.c_str()) : "")
    {
        Kivo::Environment::set(name, value);
    }
    ~EnvironmentScope()
    {
        // An unset variable is not the same as an empty one, so a variable that was missing is
        // removed again and not set to "".
        if (_had)
            Kivo::Environment::set(_name, _old);
        else
            ::unsetenv(_name.c_str());
    }

private:
    std::string _name;
    bool _had;
    std::string _old;
};

// A stand-in preprocessor: records its arguments and working directory next
// to itself, writes one line directive naming its last argument to the file
// given with -o, and exits with the code in its name's companion file.
std::string writeScript(const TemporaryDirectory& dir, const std::string& name, const std::string& body)
{
    const std::string path = dir.writeFile(name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

// Finds its log through $0, since it is started in another directory; the first line logged is
// that directory, then one line for each argument. The text after -o names the output file, and
// the last argument goes into the line directive, so the parser takes class Recorded as declared
// in that header.
const char* const RECORDING_PREPROCESSOR =
    "log=\"$(dirname \"$0\")/args.txt\"\n"
    "pwd > \"$log\"\n"
    "out=\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$log\"; "
    "case \"$a\" in -o*) out=\"${a#-o}\";; esac; last=\"$a\"; done\n"
    "printf '# 1 \"%s\"\\nclass Recorded {};\\n' \"$last\" > \"$out\"\n";

std::size_t countEntries(const std::string& directory)
{
    std::set<std::string> entries;
    Kivo::Glob::glob(directory + "/*", entries);
    return entries.size();
}

// A description of what the model holds below a scope, for comparison.
void describe(const NameSpace& scope, std::string& out)
{
    // Walks the members in the scope's own order, by name, so two models compare equal whatever
    // the order in which differently named symbols were added. Name spaces and classes are not
    // printed by toString; their members follow through the recursion instead.
    for (NameSpace::Iterator it = scope.begin(); it != scope.end(); ++it)
    {
        const Symbol& symbol = *it->second;
        out += std::to_string(symbol.kind()) + " " + symbol.fullName() + " access " +
               std::to_string(symbol.access()) + " doc [" + symbol.documentation() + "] attrs [";
        for (const auto& attr : symbol.attributes())
            out += attr.first + "=" + attr.second + ",";
        out += "]";
        if (symbol.kind() == Symbol::KIND_FUNCTION)
        {
            const Function& f = static_cast<const Function&>(symbol);
            out += " flags " + std::to_string(f.flags()) + " " + f.toString();
        }
        else if (symbol.kind() != Symbol::KIND_NAMESPACE && symbol.kind() != Symbol::KIND_STRUCT)
        {
            out += " " + symbol.toString();
        }
        out += "\n";
        if (symbol.kind() == Symbol::KIND_STRUCT)
        {
            const Struct& s = static_cast<const Struct&>(symbol);
            out += "  " + s.declaration() + " flags " + std::to_string(s.flags()) + "\n";
            // A base whose class has not been resolved is written as such, so a model built by
            // hand must call resolveBases before it can match.
            for (Struct::BaseIterator base = s.basesBegin(); base != s.basesEnd(); ++base)
                out += "  base " + base->name + " " + std::to_string(base->access) + " " +
                       (base->pClass ? base->pClass->fullName() : "unresolved") + "\n";
        }
        if (symbol.kind() == Symbol::KIND_NAMESPACE || symbol.kind() == Symbol::KIND_STRUCT)
            describe(static_cast<const NameSpace&>(symbol), out);
    }
}

std::string describe(const NameSpace& scope)
{
    std::string out;
    describe(scope, out);
    return out;
}

// Commas separate the arguments and % stands for the header's base name, so Svc.h is written to
// Svc.i. The -C option matters: it keeps the comments, from which documentation, attributes and
// the package are read.
const char* const CXX_OPTIONS = "-x,c++,-std=c++17,-E,-C,-o%.i";

bool haveCompiler()
{
    return ::access("/usr/bin/g++", X_OK) == 0;
}

} // namespace

TEST(HeaderUtility, BuildFileListIncludesExcludesIgnoringCase)
{
    TemporaryDirectory dir;
    for (const char* name : {"Alpha.h", "beta.H", "gamma.h", "notes.txt"})
        dir.writeFile(name, "");
    std::set<std::string> files;
    // Both patterns find Alpha.h, which the set holds once; *.h also takes beta.H, and GAMMA.h
    // removes gamma.h, as case is ignored on both sides.
    Utility::buildFileList(files, {dir.path() + "/*.h", dir.path() + "/ALPHA.*"}, {dir.path() + "/GAMMA.h"});
    EXPECT_EQ((std::set<std::string>{dir.file("Alpha.h"), dir.file("beta.H")}), files);

    files.clear();
    Utility::buildFileList(files, {dir.path() + "/*"}, {"*.TXT", "*/b*"});
    EXPECT_EQ((std::set<std::string>{dir.file("Alpha.h"), dir.file("gamma.h")}), files);
    EXPECT_THROW(Utility::buildFileList(files, {dir.path() + "/*"}, {"[z-"}), Kivo::SyntaxException);
}

// The template is split before the base name goes in, so a name with
// separators, blanks or a leading '-' adds no argument; the header is named
// by its absolute path; the program runs in a private directory that goes
// with the output file.
TEST(HeaderUtility, PreprocessArgumentsAndPrivateDirectory)
{
    TemporaryDirectory dir;
    TemporaryDirectory tmp;
    // Moves the preprocessor's private directory into tmp, which starts empty, so an entry left
    // there at the end comes from the call under test. Declared after tmp, it is destroyed first
    // and restores TMPDIR while tmp still exists.
    EnvironmentScope tmpdir("TMPDIR", tmp.path());
    const std::string script = writeScript(dir, "fakecpp", RECORDING_PREPROCESSOR);
    const std::string header = dir.writeFile("-Svc, x;y.h", "");

    // Commas, semicolons, blanks and newlines separate arguments, and empty pieces are dropped, so
    // this template gives four: a, b, the base name and the -o option.
    const std::string output = Utility::preprocess(header, script, "a,b;%\n -o%.i ,,", "");
    EXPECT_EQ("-Svc, x;y.i", Kivo::Path(output).getFileName());
    EXPECT_EQ(0u, output.find(tmp.path() + "/kivo-cppparser-"));
    EXPECT_TRUE(Kivo::File(output).exists());
    struct stat st;
    ASSERT_EQ(0, ::stat(Kivo::Path(output).parent().toString().c_str(), &st));
    EXPECT_EQ(0700u, st.st_mode & 0777);

    std::istringstream log(dir.readFile("args.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    ASSERT_EQ(6u, lines.size());
    EXPECT_EQ(Kivo::Path(output).parent().toString(), lines[0] + "/");
    EXPECT_EQ((std::vector<std::string>{"a", "b", "-Svc, x;y", "-o-Svc, x;y.i", header}),
              std::vector<std::string>(lines.begin() + 1, lines.end()));

    Utility::removeFile(output);
    EXPECT_EQ(0u, countEntries(tmp.path()));
}

TEST(HeaderUtility, FailingPreprocessorLeavesNothingBehind)
{
    TemporaryDirectory dir;
    TemporaryDirectory tmp;
    EnvironmentScope tmpdir("TMPDIR", tmp.path());
    const std::string header = dir.writeFile("Svc.h", "");
    const struct
    {
        const char* name;
        // Each script writes its output file, passed as $1, before it fails, so there is something
        // to clean up. The second dies by a signal and has no exit code of its own, yet must count
        // as a failure too.
        const char* body;
    } cases[] = {
        {"exits", "echo '# 1 \"x\"' > \"$1\"\nexit 3\n"},
        {"killed", "echo '# 1 \"x\"' > \"$1\"\nkill -9 $$\n"},
    };
    for (const auto& c : cases)
    {
        const std::string script = writeScript(dir, c.name, c.body);
        try
        {
            Utility::preprocess(header, script, "%.i", "");
            ADD_FAILURE() << c.name;
        }
        catch (const Kivo::RuntimeException& exc)
        {
            EXPECT_EQ("Failed to process file: " + header, exc.message()) << c.name;
        }
        NameSpace::SymbolTable symbols;
        EXPECT_THROW(Utility::parse(header, symbols, script, "%.i", ""), Kivo::RuntimeException) << c.name;
        EXPECT_EQ(0u, countEntries(tmp.path())) << c.name;
    }
    NameSpace::SymbolTable symbols;
    EXPECT_THROW(Utility::parse(header, symbols, dir.file("missing-program"), "%.i", ""), Kivo::Exception);
    EXPECT_EQ(0u, countEntries(tmp.path()));
}

TEST(HeaderUtility, PathAdditionFindsTheProgram)
{
    TemporaryDirectory dir;
    writeScript(dir, "kivo-fake-preprocessor", RECORDING_PREPROCESSOR);
    const std::string header = dir.writeFile("Found.h", "");
    // Sets PATH to the value it already has, just so that the destructor takes back what parse
    // appends to it.
    EnvironmentScope path("PATH", Kivo::Environment::get("PATH"));
    const std::string before = Kivo::Environment::get("PATH");

    // An empty addition leaves PATH as it is, and the program is not found.
    NameSpace::SymbolTable symbols;
    EXPECT_THROW(Utility::parse(header, symbols, "kivo-fake-preprocessor", "-o%.i", ""), Kivo::Exception);
    EXPECT_EQ(before, Kivo::Environment::get("PATH"));
    EXPECT_EQ(nullptr, NameSpace::root().lookup("Recorded"));

    Utility::parse(header, symbols, "kivo-fake-preprocessor", "-o%.i", dir.path());
    // The addition goes behind the existing entries and stays in place after the call.
    EXPECT_EQ(before + ":" + dir.path(), Kivo::Environment::get("PATH"));
    // The root outlives the test, so the symbol is owned here and deleted at the end; otherwise a
    // later test could find it.
    std::unique_ptr<Symbol> pRecorded(NameSpace::root().lookup("Recorded"));
    EXPECT_NE(nullptr, pRecorded);
    EXPECT_EQ(1u, symbols.count("Recorded"));
}

TEST(HeaderUtility, ParseOnlyRemovesThePreprocessedFile)
{
    TemporaryDirectory dir;
    const std::string header = dir.writeFile("Bad.h", "");
    const std::string preprocessed =
        dir.writeFile("Bad.i", "# 1 \"" + header + "\"\nnamespace HeaderUtilityBad { class {}; }\n");
    NameSpace::SymbolTable symbols;
    try
    {
        Utility::parseOnly(header, symbols, preprocessed);
        ADD_FAILURE() << "no syntax error";
    }
    catch (const Kivo::SyntaxException& exc)
    {
        EXPECT_EQ("Expected: class/struct name: " + header + "(1)", exc.message());
    }
    // The name space was entered in the root before the error and stays there, so it must be
    // deleted by hand.
    delete NameSpace::root().lookup("HeaderUtilityBad");
    EXPECT_FALSE(Kivo::File(preprocessed).exists());
    EXPECT_THROW(Utility::parseOnly(header, symbols, dir.file("missing.i")), Kivo::OpenFileException);

    const std::string kept = dir.writeFile("Kept.i", "");
    // The last argument turns off the removal that otherwise follows parsing, even a failed one.
    Utility::parseOnly(header, symbols, kept, false);
    EXPECT_TRUE(Kivo::File(kept).exists());
    Utility::removeFile(dir.file("never-there.i"));
}

// The system preprocessor's output for a small header set gives the model
// built here by hand.
TEST(HeaderUtility, PreprocessedHeadersGiveTheHandBuiltModel)
{
    if (!haveCompiler())
        GTEST_SKIP() << "g++ is not installed";
    TemporaryDirectory dir;
    dir.writeFile("base.h", "#ifndef BASE_H\n#define BASE_H\n#include <string>\n"
                            "namespace Model {\n"
                            "class Base\n"
                            "    /// The base.\n"
                            "{\n"
                            "public:\n"
                            "    virtual ~Base();\n"
                            "    virtual void set(int value) = 0;\n"
                            "protected:\n"
                            "    std::string _name;\n"
                            "};\n"
                            "}\n#endif\n");
    // COUNT is there to be expanded: the enum value must come out as 3. std::vector needs no
    // include, as the text is only preprocessed and parsed, not compiled.
    dir.writeFile("svc.h", "#ifndef SVC_H\n#define SVC_H\n#include \"base.h\"\n"
                           "#define COUNT 3\n"
                           "namespace Model {\n"
                           "// Package: Services\n"
                           "//@ remote\n"
                           "class Svc: public Base\n"
                           "{\n"
                           "public:\n"
                           "    enum Mode { OFF, ON = COUNT };\n"
                           "    typedef std::vector<int> List;\n"
                           "    Svc();\n"
                           "    //@ oneway = true\n"
                           "    void set(int value);\n"
                           "        /// Sets the value.\n"
                           "};\n"
                           "}\n#endif\n");

    NameSpace::SymbolTable symbols;
    // svc.h includes base.h, so Base passes through the preprocessor twice; the comparison below
    // holds only if the model has it once.
    Utility::parse({dir.path() + "/*.h"}, {}, symbols, "g++", CXX_OPTIONS, "");
    std::unique_ptr<Symbol> pParsed(NameSpace::root().lookup("Model"));
    ASSERT_NE(nullptr, pParsed);

    // With a null parent this model stays outside the root, where the parsed one of the same name
    // lives.
    NameSpace expected("Model", nullptr);
    Struct* pBase = new Struct("class Base", true, &expected);
    pBase->setDocumentation(" The base.");
    Function* pDtor = new Function("virtual ~Base", pBase);
    Function* pSet = new Function("virtual void set", pBase);
    pSet->addParameter(new Parameter("int value", pSet));
    pSet->makePureVirtual();
    Variable* pName = new Variable("std::string _name", pBase);
    // The other members keep the access a new symbol starts with, which must equal what "public:"
    // gives in the headers.
    pName->setAccess(Symbol::ACCESS_PROTECTED);
    Struct* pSvc = new Struct("class Svc", true, &expected);
    pSvc->addBase("Base", Symbol::ACCESS_PUBLIC, false);
    Kivo::CppParser::Attributes remote;
    remote.set("remote", "");
    pSvc->setAttributes(remote);
    Enum* pMode = new Enum("Mode", pSvc);
    new EnumValue("OFF", "", pMode);
    new EnumValue("ON", "3", pMode);
    // Written with blanks around the brackets because the parser puts them between tokens; the
    // header has "std::vector<int>".
    new TypeDef("typedef std::vector < int > List", pSvc);
    new Function("Svc", pSvc);
    // Carries no virtual flag, since the header does not write it; isVirtual further down is true
    // because Base declares the function virtual.
    Function* pSvcSet = new Function("void set", pSvc);
    pSvcSet->addParameter(new Parameter("int value", pSvcSet));
    pSvcSet->setDocumentation(" Sets the value.");
    Kivo::CppParser::Attributes oneway;
    oneway.set("oneway", "true");
    pSvcSet->setAttributes(oneway);
    pSvc->resolveBases();
    (void)pDtor;

    EXPECT_EQ(describe(expected), describe(*static_cast<NameSpace*>(pParsed.get())));
    const Struct* pParsedSvc = static_cast<const Struct*>(symbols.find("Svc")->second);
    EXPECT_EQ("Services", pParsedSvc->package());
    EXPECT_EQ(dir.file("svc.h"), pParsedSvc->fileName());
    EXPECT_EQ(8, pParsedSvc->lineNumber());
    EXPECT_TRUE(static_cast<const Function*>(pParsedSvc->lookup("set"))->isVirtual());
    // Only the two headers may be left. The count is unsigned, so a missing header would wrap
    // round to a huge number and fail as well.
    EXPECT_EQ(0u, countEntries(dir.path()) - 2);
}

// The public headers of the remote-object core, run through the system
// preprocessor, parse without errors.
TEST(HeaderUtility, ProjectHeadersParse)
{
    if (!haveCompiler())
        GTEST_SKIP() << "g++ is not installed";
    const std::string source = KIVO_CPPPARSER_SOURCE_DIR;
    const std::string options = std::string("-x,c++,-std=c++17,-E,-C,-I") + source +
                                "/foundation/include,-I" + source + "/drovik/include,-o%.i";
    std::vector<std::string> headers;
    for (const char* name : {"orb", "skeleton", "proxy", "remoteobject", "eventdispatcher", "eventsubscriber",
                             "serializer", "deserializer", "transport", "typeserializer", "drovikexception",
                             "attributedobject", "methodhandler"})
        headers.push_back(source + "/drovik/include/kivo/drovik/" + name + ".h");
    NameSpace::SymbolTable symbols;
    try
    {
        Utility::parse(headers, {}, symbols, "g++", options, "");
    }
    catch (const Kivo::Exception& exc)
    {
        FAIL() << exc.displayText();
    }
    const Symbol* pSkeleton = NameSpace::root().lookup("Kivo::Drovik::Skeleton");
    ASSERT_NE(nullptr, pSkeleton);
    ASSERT_EQ(Symbol::KIND_STRUCT, pSkeleton->kind());
    std::set<std::string> bases;
    static_cast<const Struct*>(pSkeleton)->baseNames(bases);
    EXPECT_EQ(1u, bases.count("Kivo::Drovik::AttributedObject"));
    EXPECT_EQ(1u, bases.count("Kivo::RefCountedObject"));
    EXPECT_NE(nullptr, NameSpace::root().lookup("Kivo::Drovik::ORB"));
}

TEST(HeaderUtility, DetectPrefixAndIncludes)
{
    const struct
    {
        const char* text;
        const char* lines; // joined with '|'
        // Compared only when no error is expected. "keep" is the value passed in, so it means the
        // prefix was left alone, while "" means it was cleared. Gamma_BEGIN straight after the
        // guard leaves it alone; Delta_BEGIN after another line sets it to Delta.
        const char* prefix;
        // "assert" stands for an AssertionViolationException, whose own text is not compared.
        const char* error;
    } cases[] = {
        {"#ifndef Svc_INCLUDED\n#define Svc_INCLUDED\n#include \"a.h\"\nAlpha_BEGIN\nclass Fwd;\n"
         "class Alpha_API Svc: public Base\n{\n",
         "#include \"a.h\"|Alpha_BEGIN|class Fwd;", "Alpha", ""},
        {"#ifndef G\n#define G\nfirst\nBeta_BEGIN\nclass Alpha_API Svc\n", "first|Beta_BEGIN", "keep",
         "Conflicting prefixes detected: Alpha<->Beta"},
        {"#ifndef G\n#define G\nGamma_BEGIN\nclass Svc\n", "Gamma_BEGIN", "keep", ""},
        {"#ifndef G\n#define G\nx\nDelta_BEGIN\nclass Svc\n", "x|Delta_BEGIN", "Delta", ""},
        {"#ifndef G\n#define G\nno class here\n", "", "", ""},
        {"#ifndef G\n#define G\nclass Svc\n", "", "", ""},
        {"#ifndef G\n#define G\nx\nclass\n", "x", "keep", ""},
        {"no guard\n", "", "", ""},
        {"#ifndef G\nnever defined\n", "", "", ""},
        {"#ifndef A B\n", "", "keep", "assert"},
    };
    TemporaryDirectory dir;
    for (const auto& c : cases)
    {
        const std::string header = dir.writeFile("h.h", c.text);
        std::vector<std::string> lines;
        std::string prefix("keep");
        std::string error;
        try
        {
            Utility::detectPrefixAndIncludes(header, lines, prefix);
        }
        catch (const Kivo::SyntaxException& exc)
        {
            error = exc.message();
        }
        catch (const Kivo::AssertionViolationException&)
        {
            error = "assert";
        }
        std::string joined;
        for (const std::string& line : lines)
            joined += (joined.empty() ? "" : "|") + line;
        EXPECT_EQ(c.error, error) << c.text;
        EXPECT_EQ(c.lines, joined) << c.text;
        if (c.error[0] == '\0')
        {
            EXPECT_EQ(c.prefix, prefix) << c.text;
        }
    }
    std::vector<std::string> lines;
    std::string prefix;
    EXPECT_THROW(Utility::detectPrefixAndIncludes(dir.file("missing.h"), lines, prefix),
                 Kivo::OpenFileException);
}
