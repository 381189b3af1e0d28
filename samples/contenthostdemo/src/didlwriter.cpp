/*
 * Builds a DIDL-Lite document as text, appending each piece to one string instead of going through
 * a general XML writer. The constructor writes the start tag; the caller then opens a container or
 * item, writes its elements, closes it, and finally takes the text with endDIDL. Nothing checks
 * this order, so a wrong sequence gives malformed XML.
 */
#include "didlwriter.h"

#include "contentdirectory1impl.h"

#include "kivo/datetimeformatter.h"
#include "kivo/timestamp.h"
#include "kivo/xml/xmlwriter.h"

#include <charconv>

namespace RUdOV
{
namespace ContentDevice
{

namespace
{

const std::time_t SECONDS_PER_DAY = 86400;

// The DIDL-Lite start tag, its namespace declarations in name order.
std::string startTag()
{
    return "<" + ContentDirectory1Impl::DIDL_LITE + " xmlns=\"" + ContentDirectory1Impl::DIDL_NAMESPACE +
           "\" xmlns:" + ContentDirectory1Impl::DC_PREFIX + "=\"" + ContentDirectory1Impl::DC_NAMESPACE +
           "\" xmlns:" + ContentDirectory1Impl::UPNP_PREFIX + "=\"" + ContentDirectory1Impl::UPNP_NAMESPACE +
           "\">";
}

template <class Number> void appendNumber(Number value, std::string& out)
{
    // The longest 64-bit values take 20 characters, sign included, so 24 suffice. No terminator is
    // written, hence the length from the end pointer.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

void appendName(const std::string& prefix, std::string_view name, std::string& out)
{
    out += prefix;
    out += ':';
    out += name;
}

} // namespace

DIDLWriter::DIDLWriter(std::size_t size)
{
    // Built on first use and then shared by all writers; at static initialisation the constants it
    // joins, defined in another source file, might not exist yet.
    static const std::string START_TAG = startTag();
    // The size is an estimate of what follows the start tag; a longer text merely makes the string
    // grow.
    _text.reserve(START_TAG.size() + size);
    _text.append(START_TAG);
}

void DIDLWriter::startContainer(std::string_view id, std::string_view parentID, Kivo::UInt32 childCount)
{
    // Attributes follow in name order, like the namespace declarations, so childCount comes before
    // id.
    startObject(ContentDirectory1Impl::CONTAINER);
    _text += " childCount=\"";
    appendNumber(childCount, _text);
    _text += '"';
    writeAttribute("id", id);
    writeAttribute("parentID", parentID);
    _text += " restricted=\"false\" searchable=\"false\">";
}

void DIDLWriter::endContainer()
{
    endObject(ContentDirectory1Impl::CONTAINER);
}

void DIDLWriter::startItem(std::string_view id, std::string_view parentID)
{
    startObject(ContentDirectory1Impl::ITEM);
    writeAttribute("id", id);
    writeAttribute("parentID", parentID);
    _text += " restricted=\"false\">";
}

void DIDLWriter::endItem()
{
    endObject(ContentDirectory1Impl::ITEM);
}

void DIDLWriter::writeElement(const std::string& prefix, std::string_view name, std::string_view value)
{
    _text += "\n\t\t<";
    appendName(prefix, name, _text);
    _text += '>';
    // Only the value is escaped, so "A & B" becomes "A &amp; B"; prefix and name must already be
    // valid XML names.
    Kivo::XML::XMLWriter::appendEscaped(value, false, _text);
    _text += "</";
    appendName(prefix, name, _text);
    _text += '>';
}

void DIDLWriter::writeDate(std::time_t modified)
{
    // Division truncates towards zero, so times before the epoch need one day less: -1 gives 0 - 1
    // = -1, while 86399 gives 0. Otherwise both would share day 0 and the cached date.
    const std::time_t day = modified / SECONDS_PER_DAY - (modified % SECONDS_PER_DAY < 0 ? 1 : 0);
    // Neighbouring files often share a day, so the text is formatted only when the day changes;
    // the empty test covers the first call.
    if (_date.empty() || day != _day)
    {
        _day = day;
        _date = Kivo::DateTimeFormatter::format(Kivo::Timestamp::fromEpochTime(modified), "%Y-%m-%d");
    }
    writeElement(ContentDirectory1Impl::DC_PREFIX, "date", _date);
}

void DIDLWriter::writeResource(std::string_view protocolInfo, Kivo::UInt64 size, std::string_view url)
{
    _text += "\n\t\t<";
    _text += ContentDirectory1Impl::RES;
    writeAttribute("protocolInfo", protocolInfo);
    _text += " size=\"";
    appendNumber(size, _text);
    _text += "\">";
    Kivo::XML::XMLWriter::appendEscaped(url, false, _text);
    _text += "</";
    _text += ContentDirectory1Impl::RES;
    _text += '>';
}

std::string DIDLWriter::endDIDL()
{
    // The end tag of an element with children stands on a line of its own.
    if (_hasChildren)
        _text += '\n';
    _text += "</";
    _text += ContentDirectory1Impl::DIDL_LITE;
    _text += ">\n";
    // A member is not moved on return by itself; the explicit move avoids a copy and leaves the
    // writer spent.
    return std::move(_text);
}

void DIDLWriter::startObject(const std::string& name)
{
    // Lets endDIDL put its tag on a new line; without objects it directly follows the start tag.
    _hasChildren = true;
    _text += "\n\t<";
    _text += name;
}

void DIDLWriter::endObject(const std::string& name)
{
    _text += "\n\t</";
    _text += name;
    _text += '>';
}

void DIDLWriter::writeAttribute(std::string_view name, std::string_view value)
{
    _text += ' ';
    _text += name;
    _text += "=\"";
    // The true flag selects escaping for a quoted attribute value, where element text passes
    // false.
    Kivo::XML::XMLWriter::appendEscaped(value, true, _text);
    _text += '"';
}

} // namespace ContentDevice
} // namespace RUdOV
