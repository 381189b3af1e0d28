#ifndef KIVO_NET_MESSAGEHEADER_H
#define KIVO_NET_MESSAGEHEADER_H

#include "kivo/net/namevaluecollection.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace Kivo
{
namespace Net
{

// Header fields in the RFC 822 style: "name: value" lines, folded
// continuation lines, CR LF line ends. Reading is bounded: at most
// getFieldLimit() fields (0: no limit), names of at most MAX_NAME_LENGTH
// and values of at most MAX_VALUE_LENGTH characters, continuations included.
class MessageHeader : public NameValueCollection
{
public:
    static constexpr int DEFAULT_FIELD_LIMIT = 100;
    static constexpr std::size_t MAX_NAME_LENGTH = 256;
    static constexpr std::size_t MAX_VALUE_LENGTH = 8192;

    MessageHeader();
    // The copy gets the default field limit, not the source's.
    MessageHeader(const MessageHeader& messageHeader);
    ~MessageHeader() override;

    // Copies the fields; the field limit stays.
    MessageHeader& operator=(const MessageHeader& messageHeader);

    // Writes "name: value" CR LF for each field in name order, and no empty
    // line. A name or value holding CR or LF throws MessageException: written
    // as is, it would add lines of the sender's choosing to the message.
    virtual void write(std::ostream& ostr) const;

    // Adds the fields read from istr up to an empty line or the end of input.
    // The CR or LF that starts the empty line is left in the stream for the
    // caller. A line without a colon is skipped but counts against the
    // field limit. Throws MessageException on a malformed field or when the
    // field limit is exceeded; the fields read before stay.
    virtual void read(std::istream& istr);

    int getFieldLimit() const;
    void setFieldLimit(int limit);

    // Whether the first field named fieldName holds token (ignoring case) as
    // one of its comma-separated elements.
    bool hasToken(const std::string& fieldName, const std::string& token) const;

    // Splits s at commas outside double quotes. Quotes stay in the elements;
    // backslashes escape the next character; elements are trimmed.
    static void splitElements(const std::string& s, std::vector<std::string>& elements,
                              bool ignoreEmpty = true);

    // Splits "value; name=param; ..." into value and parameters.
    static void splitParameters(const std::string& s, std::string& value, NameValueCollection& parameters);

    // Adds the "name=value" pairs separated by ';' in [begin, end) to
    // parameters; quoted values lose their quotes, empty names are dropped.
    static void splitParameters(std::string::const_iterator begin, std::string::const_iterator end,
                                NameValueCollection& parameters);

    // Appends value to result, as a quoted-string (appendQuotedString) when
    // it holds anything other than letters, digits, '.', '_', '-' (and white
    // space when allowSpace is true).
    static void quote(const std::string& value, std::string& result, bool allowSpace = false);

    // Appends value to result as a quoted-string (RFC 7230 section 3.2.6):
    // within double quotes, '"' and '\\' escaped with a backslash, so that
    // splitParameters reads back exactly value.
    static void appendQuotedString(const std::string& value, std::string& result);

protected:
    // Throws MessageException when text holds CR or LF; what names the element.
    static void checkNoLineBreak(const std::string& text, const std::string& what);
    // checkNoLineBreak for every field name and value, as write() does before
    // it writes anything: a message can check its whole head first and then
    // write it straight to the stream.
    void checkFields() const;
    // Appends every field as written on the wire ("name: value" CRLF),
    // unchecked: the caller has run checkFields().
    void appendFields(std::string& head) const;
    // Writes the first line (given without its line end), the fields and
    // the empty line in one piece, without checking them: for a message that
    // checked its whole head first.
    void writeHead(std::ostream& ostr, const std::string& firstLine) const;

private:
    int _fieldLimit;
};

} // namespace Net
} // namespace Kivo

#endif
