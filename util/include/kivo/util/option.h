#ifndef KIVO_UTIL_OPTION_H
#define KIVO_UTIL_OPTION_H

#include "kivo/autoptr.h"
#include "kivo/util/abstractconfiguration.h"
#include "kivo/util/optioncallback.h"
#include "kivo/util/optionvalidator.h"

#include <memory>
#include <string>

namespace Kivo
{
namespace Util
{

// One command-line option: its full name (matched case-insensitively, also
// by any prefix), its short name (matched case-sensitively, Unix syntax
// only), whether it and its argument are required, whether it may be
// repeated, the group of mutually exclusive options it belongs to, and what
// happens to its value: a validator, a configuration key it is bound to and
// a callback. Setters return the option, so a declaration reads as a chain:
//   Option("config-file", "c", "Load configuration from a file.")
//       .repeatable(true).argument("file").callback(...)
class Option
{
public:
    Option();
    Option(const std::string& fullName, const std::string& shortName);
    Option(const std::string& fullName, const std::string& shortName, const std::string& description,
           bool required = false);
    Option(const std::string& fullName, const std::string& shortName, const std::string& description,
           bool required, const std::string& argName, bool argRequired = false);
    // Copies share the validator and the configuration and clone the callback.
    Option(const Option& option);
    ~Option();
    Option& operator=(const Option& option);
    void swap(Option& option) noexcept;

    Option& shortName(const std::string& name);
    Option& fullName(const std::string& name);
    Option& description(const std::string& text);
    Option& required(bool flag);
    Option& repeatable(bool flag);
    // An option with an argument name takes an argument.
    Option& argument(const std::string& name, bool required = true);
    Option& noArgument();
    // Options of one non-empty group exclude each other.
    Option& group(const std::string& name);
    // The configuration key that receives the option's value, written into
    // the application's configuration.
    Option& binding(const std::string& propertyName);
    // The key and the configuration it is written into (the application's
    // when null); the option keeps a reference to the configuration.
    Option& binding(const std::string& propertyName, AbstractConfiguration* pConfig);
    // Stores a clone of the callback.
    Option& callback(const AbstractOptionCallback& cb);
    // Takes over the caller's reference to the validator.
    Option& validator(OptionValidator* pValidator);

    const std::string& shortName() const { return _shortName; }
    const std::string& fullName() const { return _fullName; }
    const std::string& description() const { return _description; }
    bool required() const { return _required; }
    bool repeatable() const { return _repeatable; }
    bool takesArgument() const { return !_argName.empty(); }
    bool argumentRequired() const { return _argRequired; }
    const std::string& argumentName() const { return _argName; }
    const std::string& group() const { return _group; }
    const std::string& binding() const { return _binding; }
    // Null when there is none.
    AbstractOptionCallback* callback() const { return _pCallback.get(); }
    // Null when there is none.
    OptionValidator* validator() const;
    // The configuration a bound value goes to; null for the application's.
    AbstractConfiguration* config() const;

    // The matchers take the option text without its "/", "-" or "--"
    // prefix. The name part of a text is what precedes its first ":" or "=".

    // The text begins with the short name.
    bool matchesShort(const std::string& option) const;
    // The name part is a prefix of the full name, ignoring case; an empty
    // name part matches every option.
    bool matchesPartial(const std::string& option) const;
    // The name part is the full name, ignoring case.
    bool matchesFull(const std::string& option) const;

    // Reads the text as this option, in full-name form when its name part
    // is a prefix of the full name and in short-name form otherwise, and
    // stores the argument it carries in arg (empty when there is none).
    // Throws UnknownOptionException, MissingArgumentException or
    // UnexpectedArgumentException when the text does not fit.
    void process(const std::string& option, std::string& arg) const;

    // Reads the text in short-name form only: the short name followed by
    // the argument, if any ("-ou" is the short name o with the argument u,
    // even though "ou" also begins the full name "output").
    void processShort(const std::string& option, std::string& arg) const;

private:
    // Checks and takes the argument of the form that has been recognised.
    void takeArgument(const std::string& option, const std::string& name, bool attached,
                      std::string::size_type argPos, std::string& arg) const;

    std::string _shortName;
    std::string _fullName;
    std::string _description;
    bool _required;
    bool _repeatable;
    std::string _argName;
    bool _argRequired;
    std::string _group;
    std::string _binding;
    Kivo::AutoPtr<OptionValidator> _pValidator;
    std::unique_ptr<AbstractOptionCallback> _pCallback;
    Kivo::AutoPtr<AbstractConfiguration> _pConfig;
};

inline void swap(Option& o1, Option& o2) noexcept
{
    o1.swap(o2);
}

} // namespace Util
} // namespace Kivo

#endif
