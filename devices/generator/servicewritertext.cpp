// Pieces of generated text that the files of one service share: the names
// of the framework's message types, name tables, the transfer of arguments
// and the helpers' singletons.

#include "servicewritertext.h"

#include "kivo/codegeneration/utility.h"

namespace Kivo
{
namespace Devices
{
namespace ServiceText
{

const char* const MESSAGE_TYPES = "Kivo::Drovik::SerializerBase::";
const char* const PROP_NAMESPACE = "Kivo::Drovik::SerializerBase::PROP_NAMESPACE";
const char* const ENABLE_EVENTS =
    "void drovik__enableEvents(Kivo::AutoPtr<Kivo::Drovik::Listener> pListener, bool enable)";
const char* const ENABLE_EVENTS_SLOT = "registerEvents";
const char* const INVOKE_PARAMETERS = "Kivo::Drovik::ServerTransport& transport, "
                                      "Kivo::Drovik::Deserializer& deserializer,\n"
                                      "    Kivo::AutoPtr<Kivo::Drovik::RemoteObject> pRemoteObject";

std::string quoted(const std::string& text)
{
    return CodeGeneration::Utility::stringLiteral(text);
}

std::string banner(const std::string& sourceName)
{
    return "// Generated from " + sourceName.substr(sourceName.find_last_of('/') + 1) +
           " by the service generator. Do not edit.\n\n";
}

std::string messageType(const char* type)
{
    return std::string(MESSAGE_TYPES) + type;
}

std::string nameTable(const std::string& indent, const std::string& variable, const std::string& message,
                      const std::vector<std::string>& names)
{
    std::string table = indent + "Kivo::Drovik::StaticInitGuard " + variable + "Guard;\n";
    table += indent + "static const std::string DROVIK__NAMES[] = {" + quoted(message);
    for (const auto& name : names)
        table += ", " + quoted(name);
    table += "};\n";
    table += indent + variable + "Guard.release();\n";
    return table;
}

std::string replyName(const std::string& indent, const Action& action)
{
    return indent + "Kivo::Drovik::StaticInitGuard replyGuard;\n" + indent +
           "static const std::string DROVIK__REPLY_NAME(" + quoted(action.replyName()) + ");\n" + indent +
           "replyGuard.release();\n";
}

std::vector<std::string> argumentNames(const Action& action)
{
    std::vector<std::string> names;
    for (const auto& argument : action.arguments())
        names.push_back(argument.name);
    return names;
}

std::string transferArguments(const std::string& indent, const std::vector<Argument>& arguments,
                              std::size_t first, bool write, const std::string& target)
{
    std::string text;
    std::size_t index = first;
    for (const auto& argument : arguments)
    {
        const std::string names = "DROVIK__NAMES[" + std::to_string(index++) + "]";
        if (write)
            text += indent + "Kivo::Drovik::ValueSerializer<" + argument.pType->cppType + ">::serialize(" +
                    names + ", " + argument.parameterName() + ", " + target + ");\n";
        else
            text += indent + "Kivo::Drovik::ValueDeserializer<" + argument.pType->cppType +
                    ">::deserialize(" + names + ", true, " + target + ", " + argument.parameterName() +
                    ");\n";
    }
    return text;
}

std::string singletonDeclarations(const std::string& h)
{
    return "private:\n    " + h + "();\n    ~" + h + "();\n\n    " + h + "(const " + h +
           "&) = delete;\n    " + h + "& operator=(const " + h + "&) = delete;\n\n    static " + h +
           "& instance();\n";
}

std::string singletonInstance(const std::string& h)
{
    // Function-local: made once even when first calls come from several threads.
    return h + "& " + h + "::instance()\n{\n    static " + h + " helper;\n    return helper;\n}\n\n";
}

} // namespace ServiceText
} // namespace Devices
} // namespace Kivo
