/*
 * Drops runs of character data outside CDATA that hold nothing but whitespace, and passes other
 * text whole. While _filter is true the current run has shown only whitespace, which collects in
 * _data until the first other character releases it. Markup such as a tag or comment ends the run,
 * so its handler forwards the event and then resets both fields. To learn of comments, CDATA and
 * entities the filter makes itself the parent's lexical handler, and relays those events to the
 * handler the user set.
 */
#include "kivo/xml/whitespacefilter.h"

#include "kivo/xml/saxexception.h"

namespace Kivo
{
namespace XML
{

namespace
{

// These four are the whitespace characters of XML; others, such as the no-break space, count as
// text.
bool isWhitespace(XMLChar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

WhitespaceFilter::WhitespaceFilter() : _pLexicalHandler(nullptr), _filter(true) {}

WhitespaceFilter::WhitespaceFilter(XMLReader* pReader)
    : XMLFilterImpl(pReader), _pLexicalHandler(nullptr), _filter(true)
{
}

WhitespaceFilter::~WhitespaceFilter() {}

void WhitespaceFilter::setProperty(const XMLString& propertyId, void* value)
{
    // Kept here rather than forwarded, because setupParse gives the parent's slot to this filter.
    if (propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER)
        _pLexicalHandler = static_cast<LexicalHandler*>(value);
    else
        XMLFilterImpl::setProperty(propertyId, value);
}

void WhitespaceFilter::setProperty(const XMLString& propertyId, const XMLString& value)
{
    if (propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER)
        throw SAXNotSupportedException("property does not take a string value: " + propertyId);
    XMLFilterImpl::setProperty(propertyId, value);
}

void* WhitespaceFilter::getProperty(const XMLString& propertyId) const
{
    if (propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER)
        return _pLexicalHandler;
    return XMLFilterImpl::getProperty(propertyId);
}

void WhitespaceFilter::setupParse()
{
    XMLFilterImpl::setupParse();
    getParent()->setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(this));
}

void WhitespaceFilter::resetFilter()
{
    _filter = true;
    _data.clear();
}

void WhitespaceFilter::startDocument()
{
    XMLFilterImpl::startDocument();
    resetFilter();
}

void WhitespaceFilter::endDocument()
{
    XMLFilterImpl::endDocument();
    resetFilter();
}

void WhitespaceFilter::startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                                    const Attributes& attributes)
{
    XMLFilterImpl::startElement(uri, localName, qname, attributes);
    // Whitespace still held back is dropped here, which is how indentation before a tag
    // disappears.
    resetFilter();
}

void WhitespaceFilter::endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname)
{
    XMLFilterImpl::endElement(uri, localName, qname);
    resetFilter();
}

// One run may arrive in several calls. For example, "  " is held back, then "a " comes and the
// next handler gets "  a " in a single call.
void WhitespaceFilter::characters(const XMLChar ch[], int start, int length)
{
    if (!_filter)
    {
        XMLFilterImpl::characters(ch, start, length);
        return;
    }
    const XMLChar* begin = ch + start;
    const XMLChar* end = begin + length;
    const XMLChar* p = begin;
    while (p != end && isWhitespace(*p))
        ++p;
    if (p == end)
    {
        // Perhaps whitespace only: held back until the run shows.
        _data.append(begin, end);
        return;
    }
    // The run holds text: it passes in full, the whitespace held back
    // included, and so does the rest of it up to the next markup.
    _filter = false;
    if (_data.empty())
    {
        XMLFilterImpl::characters(ch, start, length);
        return;
    }
    XMLString data;
    // The swap empties _data before the handler is called, so the held text cannot be sent twice.
    data.swap(_data);
    data.append(begin, end);
    XMLFilterImpl::characters(data.data(), 0, static_cast<int>(data.size()));
}

void WhitespaceFilter::ignorableWhitespace(const XMLChar[], int, int) {}

void WhitespaceFilter::processingInstruction(const XMLString& target, const XMLString& data)
{
    XMLFilterImpl::processingInstruction(target, data);
    resetFilter();
}

void WhitespaceFilter::startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId)
{
    if (_pLexicalHandler)
        _pLexicalHandler->startDTD(name, publicId, systemId);
}

void WhitespaceFilter::endDTD()
{
    if (_pLexicalHandler)
        _pLexicalHandler->endDTD();
}

void WhitespaceFilter::startEntity(const XMLString& name)
{
    if (_pLexicalHandler)
        _pLexicalHandler->startEntity(name);
    // An entity boundary also ends the run: whitespace held back before it is dropped, and what
    // follows is judged anew.
    resetFilter();
}

void WhitespaceFilter::endEntity(const XMLString& name)
{
    if (_pLexicalHandler)
        _pLexicalHandler->endEntity(name);
    resetFilter();
}

void WhitespaceFilter::startCDATA()
{
    if (_pLexicalHandler)
        _pLexicalHandler->startCDATA();
    // CDATA content is never filtered.
    _filter = false;
    _data.clear();
}

void WhitespaceFilter::endCDATA()
{
    if (_pLexicalHandler)
        _pLexicalHandler->endCDATA();
    // Text after the section starts a new run, so whitespace there is filtered again.
    resetFilter();
}

void WhitespaceFilter::comment(const XMLChar ch[], int start, int length)
{
    if (_pLexicalHandler)
        _pLexicalHandler->comment(ch, start, length);
    // Text before and after a comment is judged as two separate runs, even when no lexical handler
    // is set.
    resetFilter();
}

} // namespace XML
} // namespace Kivo
