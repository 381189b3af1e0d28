#ifndef KIVO_CODEGENERATION_GENERATORENGINE_H
#define KIVO_CODEGENERATION_GENERATORENGINE_H

#include "kivo/codegeneration/codegenerator.h"

#include <map>
#include <string>

namespace Kivo
{
namespace CppParser
{
class Symbol;
}

namespace CodeGeneration
{

// Walks one class of the code model through a code writer, calling the
// callbacks registered for the class as a whole and for each method, and
// hands every class and method to the writer with its properties, built
// from the symbols' "//@" attributes.
class GeneratorEngine
{
public:
    using Properties = CodeGenerator::Properties;
    // Method (null for the class callbacks), class, writer, user argument.
    using Callback = void (*)(const CppParser::Function*, const CppParser::Struct*, CodeGenerator&, void*);

    // Keys of the callbacks run before the class head, after the class end,
    // and for every method without a callback of its own.
    static const std::string PRE_CLASS;
    static const std::string POST_CLASS;
    static const std::string ANY_METHOD;

    GeneratorEngine();
    ~GeneratorEngine();

    GeneratorEngine(const GeneratorEngine&) = delete;
    GeneratorEngine& operator=(const GeneratorEngine&) = delete;

    // ExistsException "callback already exists for the given method" when
    // the key is taken; the first registration stays.
    void registerCallback(const std::string& key, Callback callback);

    // Writes the class: with fileBegin the banner, includes and namespace
    // opening first, with fileEnd the namespace closing and file end last.
    void generate(const CppParser::Struct* pStruct, CodeGenerator& gen, void* userArg, bool fileBegin = true,
                  bool fileEnd = true) const;

    // Merges the symbol's attributes into the properties: dotted names fold
    // into brace lists of their head ("a.x" into a = "{x = ...}"), flags
    // without value become "true" (except "name"), and entries of the
    // symbol replace those already there.
    static void mergeProperties(const CppParser::Symbol& symbol, Properties& properties);
    // The comma-separated properties between the first "{" and the last "}".
    static void parseProperties(const std::string& text, Properties& properties);
    // "name = value", or a bare name standing for "true".
    static void parseProperty(const std::string& text, Properties& properties);
    static std::string nextToken(const std::string& text, std::string::size_type& pos);
    static void skipWhitespace(const std::string& text, std::string::size_type& pos);
    // False for a missing property (the default), "false" and "0" in any
    // case; true for every other value.
    static bool isTrue(const Properties& properties, const std::string& name, bool deflt = false);

private:
    void method(const CppParser::Function* pFunction, const CppParser::Struct* pStruct, CodeGenerator& gen,
                void* userArg, const Properties& properties) const;
    // The method's own key when a callback is registered under it, else "*".
    std::string callbackKey(const std::string& name) const;
    void call(const std::string& key, const CppParser::Function* pFunction, const CppParser::Struct* pStruct,
              CodeGenerator& gen, void* userArg) const;

    std::map<std::string, Callback> _callbacks;
};

} // namespace CodeGeneration
} // namespace Kivo

#endif
