/*
 * Stores, writes and reads header fields, and splits or quotes the structured values found in
 * them. For writing, the fields are gathered in a per-thread string that goes to the stream in a
 * single call; for reading, HeadReader fills this collection from the stream's buffer. The split
 * and quote functions work on their arguments alone, and other classes such as MediaType use them
 * too.
 */
#include "kivo/net/messageheader.h"

#include "httpheadreader.h"

#include "kivo/ascii.h"
#include "kivo/bugcheck.h"
#include "kivo/net/netexception.h"
#include "kivo/stringfunctions.h"

#include <cstring>

namespace Kivo
{
namespace Net
{

MessageHeader::MessageHeader() : _fieldLimit(DEFAULT_FIELD_LIMIT) {}

// A copy takes the fields but starts with the default field limit, not the source's. Assignment
// likewise leaves the limit of its target as it was.
MessageHeader::MessageHeader(const MessageHeader& messageHeader)
    : NameValueCollection(messageHeader), _fieldLimit(DEFAULT_FIELD_LIMIT)
{
}

MessageHeader::~MessageHeader() = default;

MessageHeader& MessageHeader::operator=(const MessageHeader& messageHeader)
{
    NameValueCollection::operator=(messageHeader);
    return *this;
}

void MessageHeader::checkNoLineBreak(const std::string& text, const std::string& what)
{
    // A line break inside a name or value would end the field early and turn the rest into a line
    // of its own. Searching by size also covers text after an embedded null character.
    if (std::memchr(text.data(), '\n', text.size()) || std::memchr(text.data(), '\r', text.size()))
        throw MessageException("Line break in " + what);
}

void MessageHeader::checkFields() const
{
    static const std::string FIELD_NAME = "header field name";
    static const std::string FIELD_VALUE = "header field value";
    for (const auto& field : *this)
    {
        checkNoLineBreak(field.first, FIELD_NAME);
        checkNoLineBreak(field.second, FIELD_VALUE);
    }
}

namespace
{

// Each thread gathers the heads it writes in one string that keeps its
// capacity, so that the stream is entered once a head and not four times a
// field, and no allocation is made per head.
std::string& headText()
{
    thread_local std::string text;
    // The returned reference is to the same string on every call in a thread, so one head must be
    // written out before the next is begun.
    text.clear();
    return text;
}

} // namespace

// Appends one "name: value" line per field, without checking the contents and without the empty
// line that ends a head.
void MessageHeader::appendFields(std::string& head) const
{
    for (const auto& field : *this)
    {
        head.append(field.first);
        head.push_back(':');
        head.push_back(' ');
        head.append(field.second);
        head.push_back('\r');
        head.push_back('\n');
    }
}

void MessageHeader::write(std::ostream& ostr) const
{
    // Checked before any output, so a bad field throws with nothing written.
    checkFields();
    std::string& text = headText();
    appendFields(text);
    ostr.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Unlike write, this does not call checkFields, so a caller that needs the check has to make it
// first.
void MessageHeader::writeHead(std::ostream& ostr, const std::string& firstLine) const
{
    std::string& text = headText();
    text.append(firstLine).append("\r\n", 2);
    appendFields(text);
    // The empty line marks the end of the head.
    text.append("\r\n", 2);
    ostr.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void MessageHeader::read(std::istream& istr)
{
    HeadReader::StreambufSource in(istr);
    HeadReader::readFields(in, *this);
}

int MessageHeader::getFieldLimit() const
{
    return _fieldLimit;
}

void MessageHeader::setFieldLimit(int limit)
{
    KIVO_ASSERT(limit >= 0);
    _fieldLimit = limit;
}

bool MessageHeader::hasToken(const std::string& fieldName, const std::string& token) const
{
    static const std::string empty;
    std::vector<std::string> elements;
    // A missing field reads as empty text, which yields no elements and so false. Whole elements
    // are compared: "keep-alive, Upgrade" has the token "upgrade" but not "keep".
    splitElements(get(fieldName, empty), elements, true);
    for (const auto& element : elements)
    {
        if (icompare(element, token) == 0)
            return true;
    }
    return false;
}

// Splits at commas outside quotes. Quotes stay in the element, but backslashes are dropped: the
// text a, "b,c" ,d gives three elements, a then "b,c" with its quotes, then d.
void MessageHeader::splitElements(const std::string& s, std::vector<std::string>& elements, bool ignoreEmpty)
{
    elements.clear();
    std::string element;
    element.reserve(64);
    const auto finish = [&]()
    {
        // Trimming comes before the test, so an element of spaces only counts as empty. When empty
        // ones are kept, "a,,b" gives three elements.
        trimInPlace(element);
        if (!ignoreEmpty || !element.empty())
            elements.push_back(element);
        element.clear();
    };
    auto it = s.begin();
    const auto end = s.end();
    while (it != end)
    {
        if (*it == '"')
        {
            element += *it++;
            while (it != end && *it != '"')
            {
                if (*it == '\\')
                {
                    // The character after a backslash is taken literally, so an escaped quote does
                    // not end the quoted part. A backslash at the very end is dropped.
                    ++it;
                    if (it == end)
                        break;
                }
                element += *it++;
            }
            if (it != end)
                element += *it++;
        }
        else if (*it == '\\')
        {
            ++it;
            if (it != end)
                element += *it++;
        }
        else if (*it == ',')
        {
            finish();
            ++it;
        }
        else
        {
            element += *it++;
        }
    }
    // Nothing is added after a final comma, so "a," gives one element even when empty ones are
    // kept.
    if (!element.empty())
        finish();
}

// Splits off the text before the first semicolon as the value: form-data; name="a b" gives the
// value form-data and a parameter name holding a b.
void MessageHeader::splitParameters(const std::string& s, std::string& value, NameValueCollection& parameters)
{
    value.clear();
    parameters.clear();
    auto it = s.begin();
    const auto end = s.end();
    while (it != end && Ascii::isSpace(*it))
        ++it;
    while (it != end && *it != ';')
        value += *it++;
    trimRightInPlace(value);
    if (it != end)
        ++it;
    splitParameters(it, end, parameters);
}

void MessageHeader::splitParameters(std::string::const_iterator begin, std::string::const_iterator end,
                                    NameValueCollection& parameters)
{
    // Added together at the end: a peer's list may be long, and its names
    // come in any order.
    NameValueCollection::Entries added;
    std::string pname;
    std::string pvalue;
    pname.reserve(32);
    pvalue.reserve(64);
    auto it = begin;
    while (it != end)
    {
        // Each pass reads one parameter. For charset = "utf-8"; q the first gives charset with
        // utf-8, its quotes removed, and the second gives q with an empty value.
        pname.clear();
        pvalue.clear();
        while (it != end && Ascii::isSpace(*it))
            ++it;
        while (it != end && *it != '=' && *it != ';')
            pname += *it++;
        trimRightInPlace(pname);
        // Steps over the equals sign only. A semicolon stays in place, so that a name without a
        // value does not take the next parameter as its value.
        if (it != end && *it != ';')
            ++it;
        while (it != end && Ascii::isSpace(*it))
            ++it;
        while (it != end && *it != ';')
        {
            if (*it == '"')
            {
                ++it;
                // Inside quotes a semicolon belongs to the value and does not end the parameter.
                while (it != end && *it != '"')
                {
                    if (*it == '\\')
                    {
                        ++it;
                        if (it == end)
                            break;
                    }
                    pvalue += *it++;
                }
                if (it != end)
                    ++it;
            }
            else if (*it == '\\')
            {
                ++it;
                if (it != end)
                    pvalue += *it++;
            }
            else
            {
                pvalue += *it++;
            }
        }
        trimRightInPlace(pvalue);
        // A parameter without a name is dropped, which also absorbs doubled and leading
        // semicolons.
        if (!pname.empty())
            added.emplace_back(pname, pvalue);
        if (it != end)
            ++it;
    }
    // This overload does not clear the collection; the other one and MediaType::parse do that
    // before calling it.
    parameters.addAll(std::move(added));
}

void MessageHeader::appendQuotedString(const std::string& value, std::string& result)
{
    result += '"';
    for (char c : value)
    {
        // Quotes and backslashes get a backslash in front, which splitParameters takes off again:
        // a"b is written as "a\"b".
        if (c == '"' || c == '\\')
            result += '\\';
        result += c;
    }
    result += '"';
}

void MessageHeader::quote(const std::string& value, std::string& result, bool allowSpace)
{
    bool mustQuote = false;
    for (char c : value)
    {
        // Letters, digits, dot, underscore and hyphen may stand bare, and spaces if the caller
        // allows them. One other character puts the whole value in quotes, as the slash in a/b
        // does. An empty value has no such character and is appended without quotes.
        if (!Ascii::isAlphaNumeric(c) && c != '.' && c != '_' && c != '-' &&
            !(allowSpace && Ascii::isSpace(c)))
        {
            mustQuote = true;
            break;
        }
    }
    if (mustQuote)
        appendQuotedString(value, result);
    else
        result += value;
}

} // namespace Net
} // namespace Kivo
