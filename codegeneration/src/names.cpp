/*
 * Holds the fixed words of the generators, such as C++ keywords, file extensions and attribute
 * names, so that the code that writes them and the code that looks them up use one spelling.
 */
#include "kivo/codegeneration/names.h"

namespace Kivo
{
namespace CodeGeneration
{

// These strings are built during static initialization, whose order across source files is not
// fixed, so the initializer of a static object elsewhere must not read them.
const std::string Names::PUBLIC("public");
const std::string Names::PROTECTED("protected");
const std::string Names::PRIVATE("private");
const std::string Names::VIRTUAL("virtual");
const std::string Names::STATIC("static");
// The extensions include the dot, since callers append them directly to a base name: "Foo" becomes
// "Foo.h" and "Foo.cpp".
const std::string Names::HEADER_EXT(".h");
const std::string Names::SOURCE_EXT(".cpp");
// Looked up by Utility::hasRemoteAttribute() among the merged properties, so it has to match the
// attribute name as written in the parsed headers.
const std::string Names::REMOTE("remote");
const std::string Names::BRACE_OPEN("{");
const std::string Names::BRACE_CLOSE("}");
const std::string Names::COMMA(",");
const std::string Names::EQUALS("=");
const std::string Names::VALUE_TRUE("true");
const std::string Names::VALUE_FALSE("false");

const std::string Names::ACTION("action");
const std::string Names::ATTR("attr");
const std::string Names::CACHE_EXPIRE("cacheExpire");
const std::string Names::CACHE_RESULT("cacheResult");
const std::string Names::CHOICE("choice");
const std::string Names::CLASS("class");
const std::string Names::CONTENT("content");
const std::string Names::DIRECTION("direction");
const std::string Names::ELEM("elem");
const std::string Names::FAULT("fault");
const std::string Names::GENERATED("generated");
const std::string Names::HEADER("header");
const std::string Names::INFINITE("infinite");
const std::string Names::INLINE("inline");
const std::string Names::MANDATORY("mandatory");
const std::string Names::NAME("name");
const std::string Names::NAMESPACE("namespace");
const std::string Names::NILLABLE("nillable");
const std::string Names::ONEWAY("oneway");
const std::string Names::OPTIONAL("optional");
const std::string Names::ORDER("order");
const std::string Names::REPLY("reply");
const std::string Names::REPLY_NAME("replyName");
const std::string Names::REQUEST("request");
const std::string Names::RETURN("return");
const std::string Names::SCHEMA_TYPE("schemaType");
const std::string Names::SERIALIZE("serialize");
const std::string Names::SYNCHRONIZED("synchronized");
const std::string Names::TYPE("type");
const std::string Names::VOID("void");
const std::string Names::ANNOTATION_OPEN("[[");
const std::string Names::ANNOTATION_CLOSE("]]");

} // namespace CodeGeneration
} // namespace Kivo
