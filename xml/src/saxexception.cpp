/*
 * Implements the SAX exception types, of which the parse exception adds the place in the document
 * where the error was found. Its constructors that take a message pass it through buildMessage
 * before the base is constructed, so the finished text already contains that place, while the ids
 * and numbers are also kept as separate members. Copying and assigning leave the message to the
 * base and do not build it again, which would add the place twice.
 */
#include "kivo/xml/saxexception.h"

#include "kivo/numberformatter.h"

#include "kivo/xml/locator.h"

#include <typeinfo>

namespace Kivo
{
namespace XML
{

// Both specific exceptions derive from SAXException, which derives from XMLException, so a catch
// clause for either base gets them too.
KIVO_IMPLEMENT_EXCEPTION(SAXException, XMLException, "SAX Exception")
KIVO_IMPLEMENT_EXCEPTION(SAXNotRecognizedException, SAXException,
                         "Unrecognized SAX feature or property identifier")
KIVO_IMPLEMENT_EXCEPTION(SAXNotSupportedException, SAXException,
                         "Unsupported SAX feature or property identifier")

SAXParseException::SAXParseException(const std::string& msg, const Locator& loc)
    : SAXParseException(msg, loc.getPublicId(), loc.getSystemId(), loc.getLineNumber(), loc.getColumnNumber())
{
}

SAXParseException::SAXParseException(const std::string& msg, const Locator& loc, const ::Kivo::Exception& exc)
    : SAXParseException(msg, loc.getPublicId(), loc.getSystemId(), loc.getLineNumber(), loc.getColumnNumber(),
                        exc)
{
}

SAXParseException::SAXParseException(const std::string& msg, const XMLString& publicId,
                                     const XMLString& systemId, int lineNumber, int columnNumber)
    : SAXException(buildMessage(msg, publicId, systemId, lineNumber, columnNumber)), _publicId(publicId),
      _systemId(systemId), _lineNumber(lineNumber), _columnNumber(columnNumber)
{
}

SAXParseException::SAXParseException(const std::string& msg, const XMLString& publicId,
                                     const XMLString& systemId, int lineNumber, int columnNumber,
                                     const ::Kivo::Exception& exc)
    : SAXException(buildMessage(msg, publicId, systemId, lineNumber, columnNumber), exc), _publicId(publicId),
      _systemId(systemId), _lineNumber(lineNumber), _columnNumber(columnNumber)
{
}

SAXParseException::SAXParseException(const SAXParseException& exc)
    : SAXException(exc), _publicId(exc._publicId), _systemId(exc._systemId), _lineNumber(exc._lineNumber),
      _columnNumber(exc._columnNumber)
{
}

SAXParseException::~SAXParseException() noexcept {}

SAXParseException& SAXParseException::operator=(const SAXParseException& exc)
{
    if (&exc != this)
    {
        SAXException::operator=(exc);
        _publicId = exc._publicId;
        _systemId = exc._systemId;
        _lineNumber = exc._lineNumber;
        _columnNumber = exc._columnNumber;
    }
    return *this;
}

const char* SAXParseException::name() const noexcept
{
    return "SAXParseException";
}

const char* SAXParseException::className() const noexcept
{
    // typeid on the dereferenced object gives the dynamic type, so a derived class that does not
    // override this still reports itself, unlike the fixed text of name().
    return ::Kivo::Exception::typeName(typeid(*this));
}

::Kivo::Exception* SAXParseException::clone() const
{
    // A heap copy that the caller must delete.
    return new SAXParseException(*this);
}

void SAXParseException::rethrow() const
{
    // Throws a copy of this exact type, so an exception held through a base pointer can still be
    // caught as SAXParseException.
    throw SAXParseException(*this);
}

std::string SAXParseException::buildMessage(const std::string& msg, const XMLString& publicId,
                                            const XMLString& systemId, int lineNumber, int columnNumber)
{
    std::string result;
    if (!msg.empty())
    {
        result.append(msg);
        result.append(" ");
    }
    result.append("in ");
    // The system id names the entity better than the public id, so it wins.
    const XMLString& id = !systemId.empty() ? systemId : publicId;
    if (!id.empty())
    {
        result.append("'");
        result.append(id);
        result.append("', ");
    }
    // A line number of zero or less counts as unknown and drops the column too, whatever its
    // value.
    if (lineNumber > 0)
    {
        result.append("line ");
        NumberFormatter::append(result, lineNumber);
        result.append(" column ");
        NumberFormatter::append(result, columnNumber);
    }
    return result;
}

} // namespace XML
} // namespace Kivo
