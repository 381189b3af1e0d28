/*
 * Models an operation as three parallel slots, for input, output and fault, plus settings for the
 * operation as a whole. The slots share one private struct, and the accessors forward to its
 * fields, so each slot is filled independently and in any order. Messages are held by name, so
 * finding the Message object is left to the caller.
 */
#ifndef KIVO_XSD_TYPES_OPERATION_H
#define KIVO_XSD_TYPES_OPERATION_H

#include "kivo/xml/name.h"
#include "kivo/xsd/types/annotatedobject.h"
#include "kivo/xsd/types/bindingproperties.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A WSDL operation: its input, output and one fault, each with a name, a
// message and binding settings, and settings of its own.
class Operation : public AnnotatedObject
{
public:
    Operation();
    explicit Operation(const std::string& name);

    const std::string& name() const { return _name; }
    // PortType keeps operations in a map whose keys are separate strings, so renaming an operation
    // already added there does not move its entry.
    void setName(const std::string& name) { _name = name; }

    const std::string& getInputName() const { return _input.name; }
    void setInputName(const std::string& name) { _input.name = name; }
    const Kivo::XML::Name& getInputMessage() const { return _input.message; }
    void setInputMessage(const Kivo::XML::Name& message) { _input.message = message; }
    // Hands out the stored object itself, so settings are changed in place and there is no setter;
    // the reference is valid only while this operation lives.
    BindingProperties& inputBindingProperties() { return _input.properties; }
    const BindingProperties& inputBindingProperties() const { return _input.properties; }

    const std::string& getOutputName() const { return _output.name; }
    void setOutputName(const std::string& name) { _output.name = name; }
    const Kivo::XML::Name& getOutputMessage() const { return _output.message; }
    void setOutputMessage(const Kivo::XML::Name& message) { _output.message = message; }
    BindingProperties& outputBindingProperties() { return _output.properties; }
    const BindingProperties& outputBindingProperties() const { return _output.properties; }

    const std::string& getFaultName() const { return _fault.name; }
    // There is a single fault slot, so a second call overwrites the first name instead of adding
    // another fault.
    void setFaultName(const std::string& name) { _fault.name = name; }
    const Kivo::XML::Name& getFaultMessage() const { return _fault.message; }
    void setFaultMessage(const Kivo::XML::Name& message) { _fault.message = message; }
    BindingProperties& faultBindingProperties() { return _fault.properties; }
    const BindingProperties& faultBindingProperties() const { return _fault.properties; }

    BindingProperties& bindingProperties() { return _properties; }
    const BindingProperties& bindingProperties() const { return _properties; }

    void accept(Visitor& visitor) const override;

protected:
    ~Operation() override;

private:
    // One of input, output and fault.
    struct IO
    {
        std::string name;
        Kivo::XML::Name message;
        BindingProperties properties;
    };

    std::string _name;
    IO _input;
    IO _output;
    IO _fault;
    // Held apart from the settings in the three slots; changing these leaves those untouched.
    BindingProperties _properties;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
