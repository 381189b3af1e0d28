#ifndef KIVO_NET_HTMLFORM_H
#define KIVO_NET_HTMLFORM_H

#include "kivo/net/namevaluecollection.h"

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace Kivo
{
namespace Net
{

class HTTPRequest;
class PartHandler;
class PartSource;

// The fields of an HTML form, moved in and out of HTTP requests in the
// URL encoding (query string or body) or as multipart/form-data (body,
// with file parts). Reading is bounded: at most getFieldLimit() fields
// and file parts (0: no limit), and names and values of at most
// getValueLengthLimit() characters as they stand on the wire (0: no limit).
class HTMLForm : public NameValueCollection
{
public:
    static const std::string ENCODING_URL;
    static const std::string ENCODING_MULTIPART;

    static constexpr int DEFAULT_FIELD_LIMIT = 100;
    static constexpr int DEFAULT_VALUE_LENGTH_LIMIT = 1024 * 1024;

    // The URL encoding.
    HTMLForm();
    explicit HTMLForm(const std::string& encoding);
    // These load the request's fields (see load()).
    explicit HTMLForm(const HTTPRequest& request);
    HTMLForm(const HTTPRequest& request, std::istream& requestBody);
    HTMLForm(const HTTPRequest& request, std::istream& requestBody, PartHandler& handler);
    ~HTMLForm() override;

    HTMLForm(const HTMLForm&) = delete;
    HTMLForm& operator=(const HTMLForm&) = delete;

    void setEncoding(const std::string& encoding);
    const std::string& getEncoding() const;

    // Adds a file part to send and takes ownership of the source.
    void addPart(const std::string& name, PartSource* pSource);

    // Replaces the fields with those of the request: for POST and PUT from
    // the body, in the encoding its Content-Type names (file parts go to
    // handler), otherwise from the query of the request URI. Throws
    // NotFoundException "boundary" for a multipart body without boundary,
    // HTMLFormException beyond the limits.
    void load(const HTTPRequest& request, std::istream& requestBody, PartHandler& handler);
    // File parts are discarded.
    void load(const HTTPRequest& request, std::istream& requestBody);
    // For requests whose fields stand in the URI.
    void load(const HTTPRequest& request);

    // Adds the fields in the form's encoding (multipart with the form's
    // boundary, guessed when empty).
    void read(std::istream& istr, PartHandler& handler);
    // Adds URL-encoded fields.
    void read(std::istream& istr);
    void read(const std::string& queryString);

    // Prepares request for sending the form: the fields go to the URI for
    // methods other than POST and PUT; otherwise Content-Type, and
    // Content-Length or chunked transfer encoding, are set, with a fresh
    // boundary for a multipart body.
    void prepareSubmit(HTTPRequest& request);

    // Writes the body; a multipart body uses the given boundary.
    void write(std::ostream& ostr, const std::string& boundary);
    // Writes the body with the form's boundary (a fresh one when empty).
    void write(std::ostream& ostr);

    const std::string& boundary() const;

    int getFieldLimit() const;
    void setFieldLimit(int limit);
    int getValueLengthLimit() const;
    void setValueLengthLimit(int limit);

private:
    struct Part
    {
        std::string name;
        std::unique_ptr<PartSource> pSource;
    };

    void readUrl(std::istream& istr);
    void readMultipart(std::istream& istr, PartHandler& handler);
    void writeUrl(std::ostream& ostr);
    void writeMultipart(std::ostream& ostr);
    void checkFieldLimit(int fields) const;
    // Appends ch to text, or throws when text would exceed the length limit.
    void appendBounded(std::string& text, int ch, const char* what) const;

    int _fieldLimit;
    int _valueLengthLimit;
    std::string _encoding;
    std::string _boundary;
    std::vector<Part> _parts;
};

} // namespace Net
} // namespace Kivo

#endif
