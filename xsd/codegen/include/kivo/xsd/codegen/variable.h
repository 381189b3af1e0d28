/*
 * Describes one value that generated code declares: its type, its position and a flag word telling
 * how it is held. Parameter adds a header mark and a direction, so members, arguments and return
 * values share one description. Apart from the flags, the direction and the inherited annotation
 * properties, nothing here has a setter after construction.
 */
#ifndef KIVO_XSD_CODEGEN_VARIABLE_H
#define KIVO_XSD_CODEGEN_VARIABLE_H

#include "kivo/xsd/codegen/propertyholder.h"
#include "kivo/xsd/codegen/typeinfo.h"

#include <string>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

// A member variable of a generated class, and the base of parameters.
class Variable : public PropertyHolder
{
public:
    enum Access
    {
        ACC_PUBLIC = 0,
        ACC_PROTECTED = 1,
        ACC_PRIVATE = 2
    };

    // Bits of the flag word.
    enum Flags
    {
        // Each flag is a bit of its own, so they combine by or-ing: a const reference is 1 | 2 =
        // 3.
        VF_REFERENCE = 1,
        VF_CONST = 2,
        VF_SHAREDPTR = 4,
        VF_VECTOR = 16
    };

    Variable(const std::string& name, const TypeInfo& type, int access, unsigned order, int flags,
             bool optional, bool nillable);

    const std::string& name() const { return _name; }
    const TypeInfo& type() const { return _type; }
    unsigned order() const { return _order; }
    int flags() const { return _flags; }
    bool optional() const { return _optional; }
    bool nillable() const { return _nillable; }
    int access() const { return _access; }

    bool isReference() const { return (_flags & VF_REFERENCE) != 0; }
    bool isConst() const { return (_flags & VF_CONST) != 0; }
    bool isSharedPtr() const { return (_flags & VF_SHAREDPTR) != 0; }
    // Reads this object's flag word; the TypeInfo keeps a separate vector mark, and setting one
    // leaves the other as it was.
    bool isVector() const { return (_flags & VF_VECTOR) != 0; }
    // Replaces the whole word: to add one bit, or it with flags() first, otherwise the other bits
    // are lost.
    void setFlags(int flags) { _flags = flags; }

private:
    std::string _name;
    TypeInfo _type;
    unsigned _order;
    int _flags;
    bool _optional;
    bool _nillable;
    int _access;
};

// A parameter of a method or constructor, or a method's return value.
class Parameter : public Variable
{
public:
    enum Direction
    {
        DIR_IN = 0,
        DIR_OUT = 1
    };

    Parameter(const std::string& name, const TypeInfo& type, unsigned order, int flags, bool optional,
              bool header, bool nillable);

    bool header() const { return _header; }
    int direction() const { return _direction; }
    void setDirection(int direction) { _direction = direction; }

private:
    bool _header;
    int _direction;
};

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo

#endif
