#ifndef KIVO_NESTEDDIAGNOSTICCONTEXT_H
#define KIVO_NESTEDDIAGNOSTICCONTEXT_H

#include <ostream>
#include <string>
#include <vector>

namespace Kivo {

// A stack of context entries that code pushes when it enters a scope and
// pops when it leaves, so a diagnostic can say where the program was. Each
// library thread has its own current context; other threads share one.
class NestedDiagnosticContext
{
public:
    NestedDiagnosticContext();
    NestedDiagnosticContext(const NestedDiagnosticContext& ctx);
    ~NestedDiagnosticContext();

    NestedDiagnosticContext& operator=(const NestedDiagnosticContext& ctx);

    void push(const std::string& info);
    void push(const std::string& info, int line, const char* filename);
    // Does nothing when empty.
    void pop();
    int depth() const;
    // The infos from the bottom up, joined by ':'.
    std::string toString() const;
    // Each entry, bottom up, followed by the delimiter; an entry with a file
    // shows ' (in "<file>", line <n>)'.
    void dump(std::ostream& ostr) const;
    void dump(std::ostream& ostr, const std::string& delimiter) const;
    void clear();

    // The calling thread's context, created empty on first use.
    static NestedDiagnosticContext& current();

private:
    struct Context
    {
        std::string info;
        const char* file;
        int line;
    };

    std::vector<Context> _stack;
};

using NDC = NestedDiagnosticContext;

} // namespace Kivo

#endif
