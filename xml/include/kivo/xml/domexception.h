#ifndef KIVO_XML_DOMEXCEPTION_H
#define KIVO_XML_DOMEXCEPTION_H

#include "kivo/xml/xmlexception.h"
#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

// A violated rule of the DOM tree, with its W3C exception code. The code
// is kept apart from the base exception's own code, which stays 0.
class DOMException : public XMLException
{
public:
    enum
    {
        INDEX_SIZE_ERR = 1,
        DOMSTRING_SIZE_ERR,
        HIERARCHY_REQUEST_ERR,
        WRONG_DOCUMENT_ERR,
        INVALID_CHARACTER_ERR,
        NO_DATA_ALLOWED_ERR,
        NO_MODIFICATION_ALLOWED_ERR,
        NOT_FOUND_ERR,
        NOT_SUPPORTED_ERR,
        INUSE_ATTRIBUTE_ERR,
        INVALID_STATE_ERR,
        SYNTAX_ERR,
        INVALID_MODIFICATION_ERR,
        NAMESPACE_ERR,
        INVALID_ACCESS_ERR
    };

    explicit DOMException(unsigned short code);
    DOMException(const DOMException& exc);
    ~DOMException() noexcept override;
    DOMException& operator=(const DOMException& exc);

    const char* name() const noexcept override;
    const char* className() const noexcept override;
    ::Kivo::Exception* clone() const override;
    void rethrow() const override;

    unsigned short code() const { return _code; }
    using XMLException::message;

    // The text of a code; codes out of range get "Invalid DOM exception code".
    static const XMLString& message(unsigned short code);

private:
    unsigned short _code;
};

} // namespace XML
} // namespace Kivo

#endif
