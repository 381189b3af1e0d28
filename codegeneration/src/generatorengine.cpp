/*
 * Walks through a parsed class and drives a CodeGenerator over it, asking registered callbacks to
 * supply the code. generate() sets the order of the output and calls back before the class, within
 * each method and after the class. Attributes of the class and its functions are turned into
 * properties by mergeProperties() and passed to the generator; functions start from the class
 * properties and override them. The parse functions read properties and tokens from plain text.
 */
#include "kivo/codegeneration/generatorengine.h"

#include "kivo/bugcheck.h"
#include "kivo/codegeneration/utility.h"
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/typedef.h"
#include "kivo/cppparser/variable.h"
#include "kivo/exception.h"
#include "kivo/stringfunctions.h"
#include "kivo/stringtokenizer.h"

namespace Kivo
{
namespace CodeGeneration
{

namespace
{

bool isWhitespace(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// These characters end a token in nextToken() besides whitespace.
bool isStop(char c)
{
    return isWhitespace(c) || c == ',' || c == '=' || c == '{' || c == '[' || c == '}' || c == ']';
}

} // namespace

// The digit in front and the asterisk keep these keys from matching the name of any C++ function,
// so they can share one map with the method callbacks.
const std::string GeneratorEngine::PRE_CLASS("1PRE*CLASS");
const std::string GeneratorEngine::POST_CLASS("2POST*CLASS");
const std::string GeneratorEngine::ANY_METHOD("*");

GeneratorEngine::GeneratorEngine() = default;

GeneratorEngine::~GeneratorEngine() = default;

void GeneratorEngine::registerCallback(const std::string& key, Callback callback)
{
    // emplace() does not replace an existing entry, so a second callback for the same key is
    // reported instead of being silently ignored.
    if (!_callbacks.emplace(key, callback).second)
        throw ExistsException("callback already exists for the given method");
}

// With fileBegin and fileEnd several classes can share one file: the first call passes true and
// false, the last one false and true. The class callbacks run inside the namespace but outside the
// class.
void GeneratorEngine::generate(const CppParser::Struct* pStruct, CodeGenerator& gen, void* userArg,
                               bool fileBegin, bool fileEnd) const
{
    KIVO_ASSERT_NOT_NULL(pStruct);
    if (fileBegin)
    {
        gen.beginFile(pStruct, pStruct->name(), pStruct->library(), pStruct->package());
        // The files of the base classes have to be registered before writeIncludes(), which writes
        // what has been collected so far.
        Utility::handleBaseIncludes(pStruct, gen);
        gen.writeIncludes();
        gen.beginNameSpace(gen.nameSpace());
    }
    call(PRE_CLASS, nullptr, pStruct, gen, userArg);

    Properties classProperties;
    mergeProperties(*pStruct, classProperties);
    gen.beginClass(pStruct, classProperties);

    CppParser::NameSpace::SymbolTable typeDefs;
    pStruct->typeDefs(typeDefs);
    for (const auto& entry : typeDefs)
        gen.writeTypeDef(static_cast<const CppParser::TypeDef*>(entry.second));
    // The null pointer asks for an empty line after the type definitions.
    if (!typeDefs.empty())
        gen.writeTypeDef(nullptr);

    CppParser::Struct::Functions functions;
    pStruct->constructors(functions);
    for (const CppParser::Function* pFunction : functions)
        method(pFunction, pStruct, gen, userArg, classProperties);
    if (const CppParser::Function* pDestructor = pStruct->destructor())
    {
        // Unlike the functions that go through method(), the destructor is given the class
        // properties without its own attributes merged in.
        gen.beginMethod(pDestructor, classProperties);
        call(callbackKey(pDestructor->name()), pDestructor, pStruct, gen, userArg);
        gen.endMethod(pDestructor, classProperties);
    }
    for (CppParser::Symbol::Access access :
         {CppParser::Symbol::ACCESS_PUBLIC, CppParser::Symbol::ACCESS_PROTECTED,
          CppParser::Symbol::ACCESS_PRIVATE})
    {
        // The list still holds the constructors or the functions of the previous access level,
        // which must not be generated twice.
        functions.clear();
        pStruct->methods(access, functions);
        for (const CppParser::Function* pFunction : functions)
            method(pFunction, pStruct, gen, userArg, classProperties);
    }

    gen.beginVariables();
    CppParser::NameSpace::SymbolTable variables;
    pStruct->variables(variables);
    for (const auto& entry : variables)
        gen.writeVariable(static_cast<const CppParser::Variable*>(entry.second));
    gen.endVariables();
    gen.endClass();

    call(POST_CLASS, nullptr, pStruct, gen, userArg);
    if (fileEnd)
    {
        gen.endNameSpace(gen.nameSpace());
        gen.endFile();
    }
}

// Chooses the callback for a function: one registered under its exact name, otherwise the one for
// any method. If that is not registered either, call() does nothing and the body stays empty.
std::string GeneratorEngine::callbackKey(const std::string& name) const
{
    return _callbacks.count(name) ? name : ANY_METHOD;
}

void GeneratorEngine::method(const CppParser::Function* pFunction, const CppParser::Struct* pStruct,
                             CodeGenerator& gen, void* userArg, const Properties& classProperties) const
{
    // Works on a copy, so that the attributes of one function do not reach the next.
    Properties properties(classProperties);
    mergeProperties(*pFunction, properties);
    gen.beginMethod(pFunction, properties);
    call(callbackKey(pFunction->name()), pFunction, pStruct, gen, userArg);
    gen.endMethod(pFunction, properties);
}

void GeneratorEngine::call(const std::string& key, const CppParser::Function* pFunction,
                           const CppParser::Struct* pStruct, CodeGenerator& gen, void* userArg) const
{
    auto it = _callbacks.find(key);
    if (it != _callbacks.end())
        it->second(pFunction, pStruct, gen, userArg);
}

// Turns attributes into properties, folding names with a dot into one value. An empty "remote"
// followed by "remote.a" with 1 and "remote.b" with 2 becomes "remote" with the value "{a = 1, b =
// 2}". Results overwrite entries already in properties, which lets a function override its class.
void GeneratorEngine::mergeProperties(const CppParser::Symbol& symbol, Properties& properties)
{
    Properties tmpProps;
    for (const auto& attribute : symbol.attributes())
    {
        StringTokenizer tok(attribute.first, ".", StringTokenizer::IGNORE_EMPTY | StringTokenizer::TRIM);
        if (tok.count() == 1)
        {
            auto ok = tmpProps.emplace(tok[0], attribute.second);
            KIVO_ASSERT(ok.second);
            continue;
        }
        KIVO_ASSERT(tok.count() == 2);
        auto itSub = tmpProps.find(tok[0]);
        // The plain attribute has to come before its dotted ones, because they are appended to its
        // entry.
        KIVO_ASSERT(itSub != tmpProps.end());
        if (itSub->second.empty())
            itSub->second = "{";
        else
            itSub->second += ", ";
        itSub->second += tok[1] + " = " + attribute.second;
    }
    for (auto& entry : tmpProps)
    {
        std::string& value = entry.second;
        // The brace was opened while the parts were appended; only now is it known that no further
        // part follows.
        if (!value.empty() && value[0] == '{' && value.back() != '}')
            value += "}";
        // An attribute without a value works as a switch that is on. For "name" an empty value is
        // kept, since "true" would be taken for an actual name.
        if (value.empty() && entry.first != "name")
            value = "true";
        properties[entry.first] = value;
    }
}

// Reads the text between the first opening and the last closing brace; without such a pair
// properties is left as it is. For example, "{a=1, b}" sets a to "1" and b to "true". The text is
// split at each comma, so a value cannot contain one.
void GeneratorEngine::parseProperties(const std::string& text, Properties& properties)
{
    std::string::size_type open = text.find('{');
    std::string::size_type close = text.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return;
    StringTokenizer tok(text.substr(open + 1, close - open - 1), ",",
                        StringTokenizer::IGNORE_EMPTY | StringTokenizer::TRIM);
    for (const std::string& part : tok)
        parseProperty(part, properties);
}

void GeneratorEngine::parseProperty(const std::string& text, Properties& properties)
{
    std::string name = text;
    std::string value = "true";
    std::string::size_type pos = text.find('=');
    if (pos != std::string::npos)
    {
        name = text.substr(0, pos);
        value = text.substr(pos + 1);
    }
    trimInPlace(name);
    trimInPlace(value);
    // Keeps to the rule of mergeProperties(): a name given without a real value is empty, not
    // "true".
    if (name == "name" && toLower(value) == "true")
        value.clear();
    properties[name] = value;
}

// Returns the text up to the next stop character and moves pos past it and the whitespace behind
// it. The stop character is not consumed: for "a = b" the result is "a" and pos stands on "=".
// Called there again, it returns an empty string without moving, so the caller has to step over
// the character.
std::string GeneratorEngine::nextToken(const std::string& text, std::string::size_type& pos)
{
    skipWhitespace(text, pos);
    std::string::size_type start = pos;
    while (pos < text.size() && !isStop(text[pos]))
        ++pos;
    std::string token = text.substr(start, pos - start);
    skipWhitespace(text, pos);
    return token;
}

void GeneratorEngine::skipWhitespace(const std::string& text, std::string::size_type& pos)
{
    while (pos < text.size() && isWhitespace(text[pos]))
        ++pos;
}

// A property that is present counts as true unless its value is "false", in any case, or "0"; even
// an empty value is true. deflt applies only if the property is missing.
bool GeneratorEngine::isTrue(const Properties& properties, const std::string& name, bool deflt)
{
    auto it = properties.find(name);
    if (it == properties.end())
        return deflt;
    std::string value = toLower(it->second);
    return value != "false" && value != "0";
}

} // namespace CodeGeneration
} // namespace Kivo
