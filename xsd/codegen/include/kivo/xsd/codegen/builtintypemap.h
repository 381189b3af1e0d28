#ifndef KIVO_XSD_CODEGEN_BUILTINTYPEMAP_H
#define KIVO_XSD_CODEGEN_BUILTINTYPEMAP_H

#include "kivo/xsd/codegen/classinfo.h"
#include "kivo/xsd/codegen/typeinfo.h"

#include <map>
#include <set>
#include <string>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

// Which C++ type stands for each built-in XML Schema type, which header
// declares it, how it is passed, and how a default value of it becomes a
// C++ initialiser. One instance per process, built on first use.
class BuiltinTypeMap
{
public:
    // Headers of the project that generated code includes.
    static const std::string TYPES_HEADER;
    static const std::string DATETIME_HEADER;
    static const std::string URI_HEADER;
    static const std::string VECTOR_HEADER;
    static const std::string OPTIONAL_HEADER;
    static const std::string NULLABLE_HEADER;
    static const std::string SHAREDPTR_HEADER;
    static const std::string DATETIMEPARSER_HEADER;
    static const std::string DATETIMEFORMAT_HEADER;
    static const std::string SCHEMATEMPORAL_HEADER;

    using Types = std::map<std::string, TypeInfo>;
    using TypeSet = std::set<TypeInfo>;

    // The entry of a built-in XML Schema type; NotFoundException with the
    // name when there is none.
    const TypeInfo& get(const std::string& xmlTypeName) const;
    bool isBuiltin(const TypeInfo& type) const { return _allTypes.count(type) != 0; }
    bool isQuoted(const TypeInfo& type) const { return _quotedTypes.count(type) != 0; }
    const Types& types() const { return _types; }
    const TypeSet& allTypes() const { return _allTypes; }

    // The initialiser expression of member var of cls for the schema default
    // or fixed value text. Numbers and booleans must parse as the member's
    // type and are written normalised; text becomes an escaped literal; a
    // date or time must be in its type's lexical space and is written as
    // its value's text. No default adds code to constructor or includes to
    // cls.
    // A value that is no valid literal of the type throws SyntaxException.
    std::string defaultValue(ClassInfo& cls, Constructor& constructor, const Variable& var,
                             const std::string& value) const;

private:
    friend BuiltinTypeMap& builtinTypeMap();
    BuiltinTypeMap();
    BuiltinTypeMap(const BuiltinTypeMap&) = delete;
    BuiltinTypeMap& operator=(const BuiltinTypeMap&) = delete;

    // An existing key keeps its entry.
    void add(const std::string& xmlTypeName, const TypeInfo& type, bool quoted);

    Types _types;
    TypeSet _allTypes;
    TypeSet _quotedTypes;
};

BuiltinTypeMap& builtinTypeMap();

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo

#endif
