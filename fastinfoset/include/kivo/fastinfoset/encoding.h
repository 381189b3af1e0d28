#ifndef KIVO_FASTINFOSET_ENCODING_H
#define KIVO_FASTINFOSET_ENCODING_H

#include "kivo/autoptr.h"
#include "kivo/refcountedobject.h"

#include <string>

namespace Kivo
{

namespace XML
{
class ContentHandler;
}

namespace FastInfoset
{

class BitStreamReader;
class BitStreamWriter;
class FISContentHandler;

// One encoded character string in memory: the typed values of an encoding
// algorithm (held by the concrete class) and their text form. type() is the
// algorithm index; 0 marks literal character data.
class Encoding : public Kivo::RefCountedObject
{
public:
    using Ptr = Kivo::AutoPtr<Encoding>;
    using DecodeMethod = Ptr (*)(BitStreamReader&);
    using CheckMethod = int (*)(const std::string&);
    using EncodeMethod = void (*)(BitStreamWriter&, const std::string&);

    virtual unsigned int type() const = 0;
    // Appends other when it has the same type; returns whether it did.
    virtual bool merge(const Encoding& other) = 0;
    // Writes the length prefix and the encoded octets.
    virtual void write(BitStreamWriter& writer) const = 0;
    virtual DecodeMethod decodeMethod() const = 0;
    virtual CheckMethod checkMethod() const = 0;
    virtual EncodeMethod encodeMethod() const = 0;
    // Typed delivery; a null handler does nothing.
    virtual void handle(FISContentHandler* pHandler) const = 0;
    // Text delivery: one characters() call with the text form.
    virtual void handle(Kivo::XML::ContentHandler* pHandler) const;
    virtual std::string& content();
    virtual const std::string& content() const;
    // Rebuilds the text form from the typed values.
    virtual void createContent() = 0;

protected:
    Encoding();
    explicit Encoding(const std::string& content);
    Encoding(const char* data, unsigned length);
    ~Encoding() override;

    Encoding(const Encoding&) = delete;
    Encoding& operator=(const Encoding&) = delete;

    std::string _content;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
