#ifndef KIVO_EXCEPTION_H
#define KIVO_EXCEPTION_H

#include "kivo/foundation.h"

#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

namespace Kivo {

// Root of every exception the libraries throw. An exception carries a
// message, an optional nested exception it owns (always a deep copy) and an
// integer code. Every class of the family knows its display name, the name
// of its run-time class, how to copy itself and how to throw a copy of
// itself as its own class, so code holding a reference to the root can keep
// and re-raise an exception without losing its class.
class Exception : public std::exception
{
public:
    Exception(const std::string& msg, int code = 0);
    // The message is msg, then ": " and arg when arg is not empty.
    Exception(const std::string& msg, const std::string& arg, int code = 0);
    // Keeps a clone of nested.
    Exception(const std::string& msg, const Exception& nested, int code = 0);
    Exception(const Exception& exc);
    ~Exception() noexcept override;

    // Deep copy; a failing copy of the source's nested exception leaves this
    // object unchanged.
    Exception& operator=(const Exception& exc);

    // The display name, not the message.
    const char* what() const noexcept override;
    virtual const char* name() const noexcept;
    // The name of the dynamic class, such as "Kivo::FileNotFoundException".
    virtual const char* className() const noexcept;
    virtual Exception* clone() const;
    // Throws a copy of this object as its dynamic class.
    virtual void rethrow() const;

    // The display name, followed by ": " and the message when there is one.
    std::string displayText() const;
    const std::string& message() const { return _msg; }
    // The nested exception, or null.
    const Exception* nested() const { return _pNested.get(); }
    int code() const { return _code; }

    // Readable name of a run-time type (used by className()).
    static const char* typeName(const std::type_info& type) noexcept;

protected:
    explicit Exception(int code = 0);

    // Appends ": " (only when the message is not empty) and arg.
    void appendToMessage(const std::string& arg);

private:
    std::string _msg;
    std::unique_ptr<Exception> _pNested;
    int _code;
};

} // namespace Kivo

// Declares an exception class of the family. Every derived exception class
// in the libraries is declared with this macro and implemented with
// KIVO_IMPLEMENT_EXCEPTION, so all of them share one shape.
#define KIVO_DECLARE_EXCEPTION(CLS, BASE)                                                               \
    class CLS : public BASE                                                                              \
    {                                                                                                    \
    public:                                                                                              \
        CLS(int code = 0);                                                                               \
        CLS(const std::string& msg, int code = 0);                                                       \
        CLS(const std::string& msg, const std::string& arg, int code = 0);                               \
        CLS(const std::string& msg, const ::Kivo::Exception& nested, int code = 0);                      \
        CLS(const CLS& exc);                                                                             \
        ~CLS() noexcept override;                                                                        \
        CLS& operator=(const CLS& exc);                                                                  \
        const char* name() const noexcept override;                                                      \
        const char* className() const noexcept override;                                                 \
        ::Kivo::Exception* clone() const override;                                                       \
        void rethrow() const override;                                                                   \
    };

#define KIVO_IMPLEMENT_EXCEPTION(CLS, BASE, NAME)                                                       \
    CLS::CLS(int code) : BASE(code) {}                                                                   \
    CLS::CLS(const std::string& msg, int code) : BASE(msg, code) {}                                      \
    CLS::CLS(const std::string& msg, const std::string& arg, int code) : BASE(msg, arg, code) {}         \
    CLS::CLS(const std::string& msg, const ::Kivo::Exception& nested, int code) : BASE(msg, nested, code) \
    {                                                                                                    \
    }                                                                                                    \
    CLS::CLS(const CLS& exc) : BASE(exc) {}                                                              \
    CLS::~CLS() noexcept {}                                                                              \
    CLS& CLS::operator=(const CLS& exc)                                                                  \
    {                                                                                                    \
        BASE::operator=(exc);                                                                            \
        return *this;                                                                                    \
    }                                                                                                    \
    const char* CLS::name() const noexcept { return NAME; }                                             \
    const char* CLS::className() const noexcept { return ::Kivo::Exception::typeName(typeid(*this)); }   \
    ::Kivo::Exception* CLS::clone() const { return new CLS(*this); }                                     \
    void CLS::rethrow() const { throw CLS(*this); }

namespace Kivo {

KIVO_DECLARE_EXCEPTION(LogicException, Exception)
KIVO_DECLARE_EXCEPTION(AssertionViolationException, LogicException)
KIVO_DECLARE_EXCEPTION(NullPointerException, LogicException)
KIVO_DECLARE_EXCEPTION(NullValueException, LogicException)
KIVO_DECLARE_EXCEPTION(BugcheckException, LogicException)
KIVO_DECLARE_EXCEPTION(InvalidArgumentException, LogicException)
KIVO_DECLARE_EXCEPTION(NotImplementedException, LogicException)
KIVO_DECLARE_EXCEPTION(RangeException, LogicException)
KIVO_DECLARE_EXCEPTION(IllegalStateException, LogicException)
KIVO_DECLARE_EXCEPTION(InvalidAccessException, LogicException)
KIVO_DECLARE_EXCEPTION(SignalException, LogicException)
KIVO_DECLARE_EXCEPTION(UnhandledException, LogicException)

KIVO_DECLARE_EXCEPTION(RuntimeException, Exception)
KIVO_DECLARE_EXCEPTION(NotFoundException, RuntimeException)
KIVO_DECLARE_EXCEPTION(ExistsException, RuntimeException)
KIVO_DECLARE_EXCEPTION(TimeoutException, RuntimeException)
KIVO_DECLARE_EXCEPTION(SystemException, RuntimeException)
KIVO_DECLARE_EXCEPTION(RegularExpressionException, RuntimeException)
KIVO_DECLARE_EXCEPTION(LibraryLoadException, RuntimeException)
KIVO_DECLARE_EXCEPTION(LibraryAlreadyLoadedException, RuntimeException)
KIVO_DECLARE_EXCEPTION(NoThreadAvailableException, RuntimeException)
KIVO_DECLARE_EXCEPTION(PropertyNotSupportedException, RuntimeException)
KIVO_DECLARE_EXCEPTION(PoolOverflowException, RuntimeException)
KIVO_DECLARE_EXCEPTION(NoPermissionException, RuntimeException)
KIVO_DECLARE_EXCEPTION(OutOfMemoryException, RuntimeException)
KIVO_DECLARE_EXCEPTION(DataException, RuntimeException)
KIVO_DECLARE_EXCEPTION(DataFormatException, DataException)
KIVO_DECLARE_EXCEPTION(SyntaxException, DataException)
KIVO_DECLARE_EXCEPTION(CircularReferenceException, DataException)
KIVO_DECLARE_EXCEPTION(PathSyntaxException, SyntaxException)
KIVO_DECLARE_EXCEPTION(IOException, RuntimeException)
KIVO_DECLARE_EXCEPTION(ProtocolException, IOException)
KIVO_DECLARE_EXCEPTION(FileException, IOException)
KIVO_DECLARE_EXCEPTION(FileExistsException, FileException)
KIVO_DECLARE_EXCEPTION(FileNotFoundException, FileException)
KIVO_DECLARE_EXCEPTION(PathNotFoundException, FileException)
KIVO_DECLARE_EXCEPTION(FileReadOnlyException, FileException)
KIVO_DECLARE_EXCEPTION(FileAccessDeniedException, FileException)
KIVO_DECLARE_EXCEPTION(CreateFileException, FileException)
KIVO_DECLARE_EXCEPTION(OpenFileException, FileException)
KIVO_DECLARE_EXCEPTION(WriteFileException, FileException)
KIVO_DECLARE_EXCEPTION(ReadFileException, FileException)
KIVO_DECLARE_EXCEPTION(UnknownURISchemeException, RuntimeException)

KIVO_DECLARE_EXCEPTION(ApplicationException, Exception)
KIVO_DECLARE_EXCEPTION(BadCastException, RuntimeException)

} // namespace Kivo

#endif
