/*
 * Keeps a stack of context texts, each with an optional source location, for use in diagnostics.
 * push() and pop() are meant to be paired, and toString() and dump() write the entries from the
 * oldest to the newest. current() gives each thread its own stack, so the methods take no lock.
 */
#include "kivo/nesteddiagnosticcontext.h"

#include "kivo/threadlocal.h"

namespace Kivo {

NestedDiagnosticContext::NestedDiagnosticContext() = default;

NestedDiagnosticContext::NestedDiagnosticContext(const NestedDiagnosticContext& ctx) = default;

NestedDiagnosticContext::~NestedDiagnosticContext() = default;

NestedDiagnosticContext& NestedDiagnosticContext::operator=(const NestedDiagnosticContext& ctx)
{
    if (&ctx != this)
        _stack = ctx._stack;
    return *this;
}

void NestedDiagnosticContext::push(const std::string& info)
{
    // The null file marks an entry without a location, which dump() writes as text alone.
    _stack.push_back(Context{info, nullptr, -1});
}

void NestedDiagnosticContext::push(const std::string& info, int line, const char* filename)
{
    // Just the pointer to the file name is kept, so that string must outlive the entry and its
    // copies.
    _stack.push_back(Context{info, filename, line});
}

void NestedDiagnosticContext::pop()
{
    if (!_stack.empty())
        _stack.pop_back();
}

int NestedDiagnosticContext::depth() const
{
    return int(_stack.size());
}

// Pushing "a" and then "b" gives "a:b".
std::string NestedDiagnosticContext::toString() const
{
    std::string result;
    for (const Context& entry : _stack)
    {
        if (!result.empty())
            result.append(":");
        result.append(entry.info);
    }
    return result;
}

void NestedDiagnosticContext::dump(std::ostream& ostr) const
{
    dump(ostr, "\n");
}

void NestedDiagnosticContext::dump(std::ostream& ostr, const std::string& delimiter) const
{
    for (const Context& entry : _stack)
    {
        ostr << entry.info;
        if (entry.file)
            ostr << " (in \"" << entry.file << "\", line " << entry.line << ")";
        // The delimiter also follows the last entry.
        ostr << delimiter;
    }
}

void NestedDiagnosticContext::clear()
{
    _stack.clear();
}

NestedDiagnosticContext& NestedDiagnosticContext::current()
{
    static ThreadLocal<NestedDiagnosticContext> ndc;
    return ndc.get();
}

} // namespace Kivo
