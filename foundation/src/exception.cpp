/*
 * Implements the base of the exception hierarchy and, through a macro, the classes below it. An
 * exception holds a message, a numeric code and optionally its own copy of another exception.
 * Copying is deep: the nested exception is cloned together with whatever it nests in turn, so no
 * two objects share one. clone() and rethrow() let code that only has a base reference copy or
 * throw the object.
 */
#include "kivo/exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <typeinfo>

namespace Kivo
{

Exception::Exception(int code) : _code(code) {}

Exception::Exception(const std::string& msg, int code) : _msg(msg), _code(code) {}

Exception::Exception(const std::string& msg, const std::string& arg, int code) : _msg(msg), _code(code)
{
    // "cannot open" with "a.txt" becomes "cannot open: a.txt". An empty argument adds no
    // separator.
    if (!arg.empty())
    {
        _msg.append(": ");
        _msg.append(arg);
    }
}

// Keeps a clone rather than a reference, so the nested exception remains available after the catch
// block that held the original has ended.
Exception::Exception(const std::string& msg, const Exception& nested, int code)
    : _msg(msg), _pNested(nested.clone()), _code(code)
{
}

Exception::Exception(const Exception& exc)
    : std::exception(exc), _msg(exc._msg), _pNested(exc._pNested ? exc._pNested->clone() : nullptr),
      _code(exc._code)
{
}

Exception::~Exception() noexcept = default;

Exception& Exception::operator=(const Exception& exc)
{
    if (&exc != this)
    {
        // Copy everything first, so a failing copy leaves this object intact.
        std::string msg(exc._msg);
        std::unique_ptr<Exception> pNested(exc._pNested ? exc._pNested->clone() : nullptr);
        // The remaining steps are a pointer move, a string swap and an integer assignment, none of
        // which can throw.
        _pNested = std::move(pNested);
        _msg.swap(msg);
        _code = exc._code;
    }
    return *this;
}

// A handler that only knows std::exception gets the fixed text of the class here, without the
// message; displayText() supplies both.
const char* Exception::what() const noexcept
{
    return name();
}

const char* Exception::name() const noexcept
{
    return "Exception";
}

const char* Exception::className() const noexcept
{
    // Applying typeid to the object rather than to the pointer gives its dynamic type, so a
    // derived exception reports its own class without overriding this method.
    return typeName(typeid(*this));
}

// The caller owns the result. This body makes a plain Exception, so a derived class needs its own
// version, or it loses its type when nested or copied.
Exception* Exception::clone() const
{
    return new Exception(*this);
}

// Throws a copy whose type is the one written here, so a derived class needs its own version to be
// caught again as itself.
void Exception::rethrow() const
{
    throw Exception(*this);
}

// A plain Exception with the message "disk full" gives "Exception: disk full", and one without a
// message just "Exception". The code and the nested exception are left out.
std::string Exception::displayText() const
{
    std::string text(name());
    if (!_msg.empty())
    {
        text.append(": ");
        text.append(_msg);
    }
    return text;
}

// The first text added to an empty message becomes the message itself; adding "b" to "a" gives "a:
// b".
void Exception::appendToMessage(const std::string& arg)
{
    if (!arg.empty())
    {
        if (!_msg.empty())
            _msg.append(": ");
        _msg.append(arg);
    }
}

const char* Exception::typeName(const std::type_info& type) noexcept
{
    // Demangled names are computed once per type and kept for the life of
    // the process, so the returned pointer stays valid.
    static std::mutex mutex;
    // Never deleted, so exceptions that are named while static objects are being destroyed still
    // find the map. Inserting into a std::map does not move its existing entries, which keeps
    // pointers handed out earlier valid.
    static std::map<const std::type_info*, std::string>* pNames =
        new std::map<const std::type_info*, std::string>;
    try
    {
        // Locked inside the try block because locking can throw, and an exception leaving a
        // noexcept function would end the program.
        std::lock_guard<std::mutex> lock(mutex);
        // The key is the address of the type_info. Should one type have several such objects, it
        // merely gets several entries with the same text.
        auto it = pNames->find(&type);
        if (it == pNames->end())
        {
            int status = 0;
            char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
            // For example, "N4Kivo9ExceptionE" becomes "Kivo::Exception". If demangling fails, the
            // raw name is stored and used from then on.
            std::string readable = (status == 0 && demangled) ? demangled : type.name();
            // The demangler returns memory from malloc, hence free() and not delete; after a
            // failure the pointer is null, which free() accepts.
            std::free(demangled);
            it = pNames->emplace(&type, readable).first;
        }
        return it->second.c_str();
    }
    catch (...)
    {
        // Out of memory for the readable name: the mangled one names the type as well.
        return type.name();
    }
}

// The arguments are the class, its direct base and its fixed text. The base decides which handlers
// match: a FileNotFoundException is also caught as FileException, IOException, RuntimeException or
// Exception, but not as LogicException.
KIVO_IMPLEMENT_EXCEPTION(LogicException, Exception, "Logic exception")
KIVO_IMPLEMENT_EXCEPTION(AssertionViolationException, LogicException, "Assertion violation")
KIVO_IMPLEMENT_EXCEPTION(NullPointerException, LogicException, "Null pointer")
KIVO_IMPLEMENT_EXCEPTION(NullValueException, LogicException, "Null value")
KIVO_IMPLEMENT_EXCEPTION(BugcheckException, LogicException, "Bugcheck")
KIVO_IMPLEMENT_EXCEPTION(InvalidArgumentException, LogicException, "Invalid argument")
KIVO_IMPLEMENT_EXCEPTION(NotImplementedException, LogicException, "Not implemented")
KIVO_IMPLEMENT_EXCEPTION(RangeException, LogicException, "Out of range")
KIVO_IMPLEMENT_EXCEPTION(IllegalStateException, LogicException, "Illegal state")
KIVO_IMPLEMENT_EXCEPTION(InvalidAccessException, LogicException, "Invalid access")
KIVO_IMPLEMENT_EXCEPTION(SignalException, LogicException, "Signal received")
KIVO_IMPLEMENT_EXCEPTION(UnhandledException, LogicException, "Unhandled exception")

KIVO_IMPLEMENT_EXCEPTION(RuntimeException, Exception, "Runtime exception")
KIVO_IMPLEMENT_EXCEPTION(NotFoundException, RuntimeException, "Not found")
KIVO_IMPLEMENT_EXCEPTION(ExistsException, RuntimeException, "Exists")
KIVO_IMPLEMENT_EXCEPTION(TimeoutException, RuntimeException, "Timeout")
KIVO_IMPLEMENT_EXCEPTION(SystemException, RuntimeException, "System exception")
KIVO_IMPLEMENT_EXCEPTION(RegularExpressionException, RuntimeException, "Error in regular expression")
KIVO_IMPLEMENT_EXCEPTION(LibraryLoadException, RuntimeException, "Cannot load library")
KIVO_IMPLEMENT_EXCEPTION(LibraryAlreadyLoadedException, RuntimeException, "Library already loaded")
KIVO_IMPLEMENT_EXCEPTION(NoThreadAvailableException, RuntimeException, "No thread available")
KIVO_IMPLEMENT_EXCEPTION(PropertyNotSupportedException, RuntimeException, "Property not supported")
KIVO_IMPLEMENT_EXCEPTION(PoolOverflowException, RuntimeException, "Pool overflow")
KIVO_IMPLEMENT_EXCEPTION(NoPermissionException, RuntimeException, "No permission")
KIVO_IMPLEMENT_EXCEPTION(OutOfMemoryException, RuntimeException, "Out of memory")
KIVO_IMPLEMENT_EXCEPTION(DataException, RuntimeException, "Data error")
KIVO_IMPLEMENT_EXCEPTION(DataFormatException, DataException, "Bad data format")
KIVO_IMPLEMENT_EXCEPTION(SyntaxException, DataException, "Syntax error")
KIVO_IMPLEMENT_EXCEPTION(CircularReferenceException, DataException, "Circular reference")
KIVO_IMPLEMENT_EXCEPTION(PathSyntaxException, SyntaxException, "Bad path syntax")
KIVO_IMPLEMENT_EXCEPTION(IOException, RuntimeException, "I/O error")
KIVO_IMPLEMENT_EXCEPTION(ProtocolException, IOException, "Protocol error")
KIVO_IMPLEMENT_EXCEPTION(FileException, IOException, "File access error")
KIVO_IMPLEMENT_EXCEPTION(FileExistsException, FileException, "File exists")
KIVO_IMPLEMENT_EXCEPTION(FileNotFoundException, FileException, "File not found")
KIVO_IMPLEMENT_EXCEPTION(PathNotFoundException, FileException, "Path not found")
KIVO_IMPLEMENT_EXCEPTION(FileReadOnlyException, FileException, "File is read-only")
KIVO_IMPLEMENT_EXCEPTION(FileAccessDeniedException, FileException, "Access to file denied")
KIVO_IMPLEMENT_EXCEPTION(CreateFileException, FileException, "Cannot create file")
KIVO_IMPLEMENT_EXCEPTION(OpenFileException, FileException, "Cannot open file")
KIVO_IMPLEMENT_EXCEPTION(WriteFileException, FileException, "Cannot write file")
KIVO_IMPLEMENT_EXCEPTION(ReadFileException, FileException, "Cannot read file")
KIVO_IMPLEMENT_EXCEPTION(UnknownURISchemeException, RuntimeException, "Unknown URI scheme")

KIVO_IMPLEMENT_EXCEPTION(ApplicationException, Exception, "Application exception")
KIVO_IMPLEMENT_EXCEPTION(BadCastException, RuntimeException, "Bad cast exception")

} // namespace Kivo
