#ifndef KIVO_CPPPARSER_UTILITY_H
#define KIVO_CPPPARSER_UTILITY_H

#include "kivo/cppparser/namespace.h"

#include <set>
#include <string>
#include <vector>

namespace Kivo
{
namespace CppParser
{

// Fills the code model from header files on disk: selects headers by glob
// patterns, runs an external C++ preprocessor on each, parses the result
// and links the classes read to their bases. Also scans a header for the
// lines before its class and for the prefix of its export macro, and
// replaces text.
class Utility
{
public:
    // Inserts every file that matches an include pattern and no exclude
    // pattern; matching ignores case.
    static void buildFileList(std::set<std::string>& files, const std::vector<std::string>& includePatterns,
                              const std::vector<std::string>& excludePatterns);

    // Preprocesses and parses one header; the preprocessed text is removed
    // afterwards, also when parsing fails.
    static void parse(const std::string& file, NameSpace::SymbolTable& symbols, const std::string& exec,
                      const std::string& options, const std::string& pathAddition);

    // Parses every selected header in ascending order of path, then links
    // the classes to their bases (fixup).
    static void parse(const std::vector<std::string>& includePatterns,
                      const std::vector<std::string>& excludePatterns, NameSpace::SymbolTable& symbols,
                      const std::string& exec, const std::string& options, const std::string& pathAddition);

    // Parses preprocessed text (with line directives naming file) as the
    // header file; removes the preprocessed file afterwards when asked,
    // whether parsing succeeded or not.
    static void parseOnly(const std::string& file, NameSpace::SymbolTable& symbols,
                          const std::string& preprocessedFile, bool removePreprocessedFile = true);

    // Runs the preprocessor program exec on the header and returns the path
    // of its output: the header's base name with the extension "i", in a
    // private directory of its own, which is the program's working
    // directory. The arguments are the option template's parts (split at
    // ',', ';' and line feeds, trimmed, empty ones dropped), each '%' in
    // them replaced by the header's base name, then the header's absolute
    // path; no shell is involved. A non-empty path addition is appended to
    // PATH for this process and the programs it starts. An exit code other
    // than 0, or an end by a signal, throws RuntimeException "Failed to
    // process file" with the header, and nothing is left behind.
    static std::string preprocess(const std::string& file, const std::string& exec,
                                  const std::string& options, const std::string& pathAddition);

    // Resolves the bases of every class in the table, in table order.
    static void fixup(NameSpace::SymbolTable& symbols);

    // Deletes the file (and the private directory preprocess() made for
    // it); failures are ignored.
    static void removeFile(const std::string& file);

    // Reads the lines between the header's include guard and its class
    // declaration, and the prefix of the export macro in the class line
    // (Foo_API gives Foo) or of a "..._BEGIN" line among them. Throws
    // SyntaxException "Conflicting prefixes detected: <api><-><begin>" when
    // the two differ.
    static void detectPrefixAndIncludes(const std::string& headerFile, std::vector<std::string>& lines,
                                        std::string& prefix);

    // The text with every occurrence of what, found left to right without
    // overlap, replaced by with: "A::B::C" with "::" by "/" gives "A/B/C".
    // An empty search text leaves the text unchanged.
    static std::string replace(const std::string& text, const std::string& what, const std::string& with);

private:
    static std::string preprocess(const std::string& file, const std::string& exec,
                                  const std::string& options, const std::string& pathAddition,
                                  const std::string& directory);
};

} // namespace CppParser
} // namespace Kivo

#endif
