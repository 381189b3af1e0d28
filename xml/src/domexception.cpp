/*
 * Carries a DOM error code together with a message looked up from it. The text is chosen once, at
 * construction, and passed to the base class; clone and rethrow copy both.
 */
#include "kivo/xml/domexception.h"

#include <typeinfo>

namespace Kivo
{
namespace XML
{

namespace
{

// The DOM code is the index, so the order must not change: code 9, NOT_SUPPORTED_ERR, picks the
// text about an unsupported type of object. Entry 0 stands in for codes outside the table.
const XMLString MESSAGES[] = {
    "Invalid DOM exception code",
    "Index or size is negative or greater than allowed value",
    "The specified range of text does not fit into a DOMString",
    "A node is inserted somewhere it doesn't belong",
    "A node is used in a different document than the one that created it",
    "An invalid character is specified",
    "Data is specified for a node which does not support data",
    "An attempt is made to modify an object where modifications are not allowed",
    "An attempt was made to reference a node in a context where it does not exist",
    "The implementation does not support the type of object requested",
    "An attempt is made to add an attribute that is already in use elsewhere",
    "An attempt is made to use an object that is not, or is no longer, usable",
    "An invalid or illegal string is specified",
    "An attempt is made to modify the type of the underlying object",
    "An attempt is made to create or change an object in a way which is incorrect with regard to namespaces",
    "A parameter or an operation is not supported by the underlying object",
};

const unsigned short CODE_COUNT = sizeof(MESSAGES) / sizeof(MESSAGES[0]);

} // namespace

// message() runs before the base class exists, so it must not touch the object. An unknown code
// such as 40 gets the text of entry 0, but _code still holds 40.
DOMException::DOMException(unsigned short code) : XMLException(message(code)), _code(code) {}

DOMException::DOMException(const DOMException& exc) : XMLException(exc), _code(exc._code) {}

DOMException::~DOMException() noexcept {}

DOMException& DOMException::operator=(const DOMException& exc)
{
    if (&exc != this)
    {
        XMLException::operator=(exc);
        _code = exc._code;
    }
    return *this;
}

const char* DOMException::name() const noexcept
{
    return "DOMException";
}

const char* DOMException::className() const noexcept
{
    // typeid looks at the object's real type, so a subclass is named correctly without overriding
    // this.
    return ::Kivo::Exception::typeName(typeid(*this));
}

::Kivo::Exception* DOMException::clone() const
{
    // The caller owns the copy.
    return new DOMException(*this);
}

void DOMException::rethrow() const
{
    // Throws by this class's type, so a handler for DOMException catches it even when the call
    // came through a base pointer. A subclass needs its own override, or it is cut down to a
    // DOMException.
    throw DOMException(*this);
}

const XMLString& DOMException::message(unsigned short code)
{
    return code < CODE_COUNT ? MESSAGES[code] : MESSAGES[0];
}

} // namespace XML
} // namespace Kivo
