#ifndef KIVO_DEVICES_SERVICEWRITERTEXT_H
#define KIVO_DEVICES_SERVICEWRITERTEXT_H

// Pieces of generated text that the files of one service share: the names
// of the framework's message types, name tables, the transfer of arguments
// and the helpers' singletons.

#include "servicedescription.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace Devices
{
namespace ServiceText
{

extern const char* const MESSAGE_TYPES;
extern const char* const PROP_NAMESPACE;
extern const char* const ENABLE_EVENTS;
// The interfaces have always declared drovik__enableEvents among the
// actions, where a method named like this would sort; compiled devices and
// control points depend on that slot order, so every service keeps it.
extern const char* const ENABLE_EVENTS_SLOT;
extern const char* const INVOKE_PARAMETERS;

// A C++ string literal of the text.
std::string quoted(const std::string& text);
// The first line of every file made from the description at sourceName,
// and the empty line after it.
std::string banner(const std::string& sourceName);
std::string messageType(const char* type);
// The static name table of a message: the message name, then the names.
std::string nameTable(const std::string& indent, const std::string& variable, const std::string& message,
                      const std::vector<std::string>& names);
std::string replyName(const std::string& indent, const Action& action);
std::vector<std::string> argumentNames(const Action& action);
// Writes (or reads) each argument of the list under its DROVIK__NAMES
// entry; first is the table index of the list's first argument.
std::string transferArguments(const std::string& indent, const std::vector<Argument>& arguments,
                              std::size_t first, bool write, const std::string& target);
// The private constructor, destructor and instance() of a helper class.
std::string singletonDeclarations(const std::string& h);
std::string singletonInstance(const std::string& h);

} // namespace ServiceText
} // namespace Devices
} // namespace Kivo

#endif
