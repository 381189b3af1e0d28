/*
 * Declares the shared strings used in writing generated code and reading its annotations, so that
 * both sides can take one spelling from one place. The values are not visible here: each member
 * needs exactly one definition in a source file. Static initialisers in other source files should
 * not read them, since the order of dynamic initialisation between source files is not fixed.
 */
#ifndef KIVO_CODEGENERATION_NAMES_H
#define KIVO_CODEGENERATION_NAMES_H

#include <string>

namespace Kivo
{
namespace CodeGeneration
{

// The vocabulary of the code-writing library: access keywords, file
// extensions, the punctuation of property lists and the property names and
// values of "//@" annotations that readers of the generated files know.
struct Names
{
    static const std::string PUBLIC;
    static const std::string PROTECTED;
    static const std::string PRIVATE;
    static const std::string VIRTUAL;
    static const std::string STATIC;
    static const std::string HEADER_EXT;
    static const std::string SOURCE_EXT;
    static const std::string REMOTE;
    // Property lists nest through braces: an attribute a.x folds into a = "{x = ...}", and parsing
    // takes the text between the first opening and the last closing brace.
    static const std::string BRACE_OPEN;
    static const std::string BRACE_CLOSE;
    static const std::string COMMA;
    static const std::string EQUALS;
    static const std::string VALUE_TRUE;
    static const std::string VALUE_FALSE;

    static const std::string ACTION;
    static const std::string ATTR;
    static const std::string CACHE_EXPIRE;
    static const std::string CACHE_RESULT;
    static const std::string CHOICE;
    static const std::string CLASS;
    static const std::string CONTENT;
    static const std::string DIRECTION;
    static const std::string ELEM;
    static const std::string FAULT;
    static const std::string GENERATED;
    static const std::string HEADER;
    static const std::string INFINITE;
    static const std::string INLINE;
    static const std::string MANDATORY;
    static const std::string NAME;
    static const std::string NAMESPACE;
    static const std::string NILLABLE;
    static const std::string ONEWAY;
    // Macros ignore struct scope, so OPTIONAL and VOID cannot be used where a platform header such
    // as windows.h has defined macros of these names.
    static const std::string OPTIONAL;
    static const std::string ORDER;
    static const std::string REPLY;
    static const std::string REPLY_NAME;
    static const std::string REQUEST;
    static const std::string RETURN;
    static const std::string SCHEMA_TYPE;
    static const std::string SERIALIZE;
    static const std::string SYNCHRONIZED;
    static const std::string TYPE;
    static const std::string VOID;
    static const std::string ANNOTATION_OPEN;
    static const std::string ANNOTATION_CLOSE;
};

} // namespace CodeGeneration
} // namespace Kivo

#endif
