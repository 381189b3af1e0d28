/*
 * Checks the order in which GeneratorEngine drives a CodeGenerator, and how attributes and
 * property text become key and value pairs. For the walk, a class model is passed to generate()
 * with a RecordingWriter that logs its steps as lines; callbacks add lines to the same log, so
 * their position relative to the generator's steps is checked too. The property rules are tested
 * by calling the engine's static functions directly, without a class walk.
 */
#include "kivo/codegeneration/generatorengine.h"

#include "recordingwriter.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

using namespace Kivo::CppParser;
using Kivo::CodeGeneration::CodeGenerator;
using Kivo::CodeGeneration::GeneratorEngine;

namespace
{

// Works only with a RecordingWriter as generator and a C string as userArg, because both casts are
// unchecked. pFunction is null for the callbacks around the class, which are logged with a dash.
void recordCallback(const Function* pFunction, const Struct* pStruct, CodeGenerator& gen, void* userArg)
{
    static_cast<RecordingWriter&>(gen).add(std::string(static_cast<const char*>(userArg)) + " " +
                                           (pFunction ? pFunction->name() : "-") + " in " + pStruct->name());
}

// Sets the attributes on a temporary symbol, merges them and flattens the result to text such as
// a=x;f=true; so that a table row can hold it.
std::string props(std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    Symbol* pSymbol = new NameSpace("Holder", nullptr);
    for (const auto& attribute : attributes)
        pSymbol->attributes().set(attribute.first, attribute.second);
    GeneratorEngine::Properties properties;
    std::string result;
    try
    {
        GeneratorEngine::mergeProperties(*pSymbol, properties);
        for (const auto& entry : properties)
            result += entry.first + "=" + entry.second + ";";
    }
    catch (const Kivo::AssertionViolationException&)
    {
        // Replaces whatever was gathered, so a failing row yields just this word. The symbol is
        // deleted on this path as well, since the exception ends here.
        result = "assertion";
    }
    delete pSymbol;
    return result;
}

} // namespace

TEST(GeneratorEngine, WalksClassInOrderWithCallbacksAndMergedProperties)
{
    NameSpace scope("Walk", nullptr);
    Struct* pClass = new Struct("class Svc", true, &scope);
    pClass->setLibrary("Lib");
    pClass->setPackage("Pkg");
    pClass->attributes().set("remote", "");
    // The three bases cover the include rules: std::vector<int> becomes the system include vector,
    // the unqualified Base is looked for under the class's own library as Lib/Base.h, and A::B
    // becomes A/B.h.
    pClass->addBase("std::vector<int>", Symbol::ACCESS_PUBLIC, false);
    pClass->addBase("Base", Symbol::ACCESS_PUBLIC, false);
    pClass->addBase("A::B", Symbol::ACCESS_PUBLIC, false);
    new TypeDef("typedef int Zed", pClass);
    new TypeDef("typedef int Alpha", pClass);
    (new Function("void priv", pClass))->setAccess(Symbol::ACCESS_PRIVATE);
    (new Function("void prot", pClass))->setAccess(Symbol::ACCESS_PROTECTED);
    // Methods are created out of order on purpose of the check below: the log lists constructor
    // and destructor first, then public methods by name, then protected and private ones.
    Function* pPub = new Function("void pub", pClass);
    pPub->attributes().set("oneway", "");
    // The method's own value replaces the remote=true inherited from the class; the other methods
    // log the inherited value.
    pPub->attributes().set("remote", "false");
    new Function("void other", pClass);
    new Function("Svc", pClass);
    new Function("virtual ~Svc", pClass);
    new Variable("int _b", pClass);
    new Variable("int _a", pClass);

    GeneratorEngine engine;
    engine.registerCallback(GeneratorEngine::PRE_CLASS, recordCallback);
    engine.registerCallback(GeneratorEngine::POST_CLASS, recordCallback);
    engine.registerCallback("pub", recordCallback);
    // pub now matches two registrations, its name and ANY_METHOD, yet the log has a single
    // callback line for it.
    engine.registerCallback(GeneratorEngine::ANY_METHOD, recordCallback);
    EXPECT_THROW(engine.registerCallback("pub", recordCallback), Kivo::ExistsException);

    RecordingWriter writer("App::Net");
    // The user argument is a non-const pointer, to which a string literal would not convert.
    char tag[] = "cb";
    engine.generate(pClass, writer, tag);
    EXPECT_EQ("beginFile Svc Lib Pkg\n"
              "systemInclude vector\n"
              "include A/B.h\n"
              "include Lib/Base.h\n"
              "fwdDecls\n"
              "beginNameSpace App::Net\n"
              "cb - in Svc\n"
              "beginClass Svc remote=true\n"
              "typedef Alpha\n"
              "typedef Zed\n"
              "typedef -\n"
              "beginMethod Svc remote=true\n"
              "cb Svc in Svc\n"
              "endMethod Svc\n"
              "beginMethod ~Svc remote=true\n"
              "cb ~Svc in Svc\n"
              "endMethod ~Svc\n"
              "beginMethod other remote=true\n"
              "cb other in Svc\n"
              "endMethod other\n"
              "beginMethod pub oneway=true remote=false\n"
              "cb pub in Svc\n"
              "endMethod pub\n"
              "beginMethod prot remote=true\n"
              "cb prot in Svc\n"
              "endMethod prot\n"
              "beginMethod priv remote=true\n"
              "cb priv in Svc\n"
              "endMethod priv\n"
              "beginVariables\n"
              "variable _a\n"
              "variable _b\n"
              "endVariables\n"
              "endClass\n"
              "cb - in Svc\n"
              "endNameSpace App::Net\n"
              "endFile\n",
              writer.joined());
}

TEST(GeneratorEngine, WithoutFileStepsOrCallbacksWritesOnlyTheClass)
{
    NameSpace scope("Bare", nullptr);
    Struct* pClass = new Struct("class Plain", true, &scope);
    new Function("void run", pClass);
    GeneratorEngine engine;
    RecordingWriter writer;
    // With both flags false the log has no file, include or namespace steps. The variables section
    // is still opened and closed although the class has none.
    engine.generate(pClass, writer, nullptr, false, false);
    EXPECT_EQ("beginClass Plain\nbeginMethod run\nendMethod run\nbeginVariables\nendVariables\nendClass\n",
              writer.joined());
}

TEST(GeneratorEngine, MergePropertiesRules)
{
    // A dotted name adds an entry to the value of the name before the dot. If that value is empty,
    // the entries are put in braces in name order: a, a.y=5 and a.x=s give {x = s, y = 5}. If it
    // holds plain text, they are appended, so x and a.b=y give x, b = y.
    const struct
    {
        std::initializer_list<std::pair<const char*, const char*>> attributes;
        const char* expected;
    } cases[] = {
        {{{"f", ""}, {"a", ""}, {"a.y", "5"}, {"a.x", "s"}}, "a={x = s, y = 5};f=true;"},
        {{{"a", "x"}, {"a.b", "y"}}, "a=x, b = y;"},
        {{{"a", "{x = 1}"}, {"a.y", "2"}}, "a={x = 1}, y = 2};"},
        {{{"a", ""}, {"a.b", ""}}, "a={b = };"},
        {{{"name", ""}}, "name=;"},
        {{{"a.b", "1"}}, "assertion"},
        {{{"a", ""}, {"a.b.c", "1"}}, "assertion"},
    };
    // The last two rows must assert: a.b has no attribute a to extend, and a.b.c has more than one
    // dot.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, props(c.attributes));
}

TEST(GeneratorEngine, MethodPropertyOverridesClassProperty)
{
    NameSpace scope("Over", nullptr);
    Struct* pClass = new Struct("class C", true, &scope);
    pClass->attributes().set("oneway", "false");
    Function* pMethod = new Function("void m", pClass);
    pMethod->attributes().set("oneway", "");
    GeneratorEngine::Properties properties;
    // The order matters: the class goes first so that the method's value, an empty attribute that
    // counts as true, can overwrite false.
    GeneratorEngine::mergeProperties(*pClass, properties);
    GeneratorEngine::mergeProperties(*pMethod, properties);
    EXPECT_EQ("true", properties["oneway"]);
}

TEST(GeneratorEngine, ParsePropertyTextsAndTokens)
{
    // Only the first equals sign separates name and value, so a = b = c gives a the value b = c,
    // and a name alone gets true. The list form reads what is inside the braces and ignores the
    // rest; without braces it adds nothing.
    const struct
    {
        const char* text;
        bool list;
        const char* expected;
    } cases[] = {
        {"name = TRUE", false, "name=;"}, {"flag", false, "flag=true;"},
        {"a = b = c", false, "a=b = c;"}, {"x {a, b=1} y", true, "a=true;b=1;"},
        {"no braces", true, ""},          {"", true, ""},
    };
    for (const auto& c : cases)
    {
        GeneratorEngine::Properties properties;
        if (c.list)
            GeneratorEngine::parseProperties(c.text, properties);
        else
            GeneratorEngine::parseProperty(c.text, properties);
        std::string result;
        for (const auto& entry : properties)
            result += entry.first + "=" + entry.second + ";";
        EXPECT_EQ(c.expected, result) << c.text;
    }

    std::string::size_type pos = 0;
    EXPECT_EQ("key", GeneratorEngine::nextToken("  key = value", pos));
    // Blanks on both sides of the token are skipped, so pos now stands on the equals sign. That
    // sign ends a token, which is why the next call returns an empty string.
    EXPECT_EQ(6u, pos);
    EXPECT_EQ("", GeneratorEngine::nextToken("  key = value", pos));

    // False in any case and 0 count as false, and so does a missing key. A key with an empty value
    // is true, like a bare flag.
    const GeneratorEngine::Properties flags{{"a", "FALSE"}, {"b", "0"}, {"c", "yes"}, {"d", ""}};
    EXPECT_FALSE(GeneratorEngine::isTrue(flags, "a"));
    EXPECT_FALSE(GeneratorEngine::isTrue(flags, "b"));
    EXPECT_TRUE(GeneratorEngine::isTrue(flags, "c"));
    EXPECT_TRUE(GeneratorEngine::isTrue(flags, "d"));
    EXPECT_FALSE(GeneratorEngine::isTrue(flags, "missing"));
}
