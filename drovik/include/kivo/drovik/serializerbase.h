#ifndef KIVO_DROVIK_SERIALIZERBASE_H
#define KIVO_DROVIK_SERIALIZERBASE_H

#include <map>
#include <string>
#include <vector>

namespace Kivo
{
namespace Drovik
{

// Common base of message writers and readers. It keeps named stacks of
// string properties through which callers hand side information (an XML
// namespace, the names of header parameters) to a wire format without
// widening the interface, and it declares the kinds of message.
class SerializerBase
{
public:
    enum MessageType
    {
        MESSAGE_REQUEST = 0,
        MESSAGE_REPLY = 1,
        MESSAGE_EVENT = 2,
        MESSAGE_EVENT_REPLY = 3,
        MESSAGE_FAULT = 4
    };

    static const std::string PROP_NAMESPACE;
    static const std::string PROP_HEADER;
    static const std::string PROP_ACTION;
    static const std::string PROP_FAULT;
    static const std::string PROP_REPLY;
    static const std::string PROP_REQUEST;
    static const std::string PROP_VERSION;
    // The name under which a method's return value travels in its reply.
    static const std::string RETURN_PARAM;

    SerializerBase(const SerializerBase&) = delete;
    SerializerBase& operator=(const SerializerBase&) = delete;

    void pushProperty(const std::string& name, const std::string& value);
    // Throws IllegalStateException when name has no value.
    void popProperty(const std::string& name);
    // The top value of name; NotFoundException when it has none.
    const std::string& getProperty(const std::string& name) const;
    // The top value of name, or defaultValue itself when it has none.
    const std::string& getProperty(const std::string& name, const std::string& defaultValue) const;
    bool hasProperty(const std::string& name) const;

    // Drops every property, then the format's own state.
    void reset();

protected:
    SerializerBase();
    virtual ~SerializerBase();

    virtual void resetImpl() = 0;

    void clearProperties();

private:
    // An emptied stack stays in the map and counts as absent.
    const std::string* top(const std::string& name) const;

    std::map<std::string, std::vector<std::string>> _properties;
};

} // namespace Drovik
} // namespace Kivo

#endif
