/*
 * Turns headers into a symbol table by running an external preprocessor on each and parsing its
 * output. The pattern form of parse() drives the whole path: it lists the files, parses them one
 * by one and then calls fixup() to link classes to their bases, a step the single-file form leaves
 * to its caller. Preprocessed output lives in a private directory that goes with its owning
 * object, or, when handed to a caller, is noted in a process-wide registry until removeFile() is
 * called. detectPrefixAndIncludes() stands apart and scans a header's raw text.
 */
#include "kivo/cppparser/utility.h"

#include "kivo/bugcheck.h"
#include "kivo/cppparser/parser.h"
#include "kivo/cppparser/struct.h"
#include "kivo/environment.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/glob.h"
#include "kivo/mutex.h"
#include "kivo/path.h"
#include "kivo/process.h"
#include "kivo/stringfunctions.h"
#include "kivo/stringtokenizer.h"
#include "privatedirectory_posix.h"

#include <fstream>
#include <mutex>

namespace Kivo
{
namespace CppParser
{

namespace
{

// The private directories preprocess() made and handed out with their
// output file; removeFile() removes them with the file.
class HandedOutDirectories
{
public:
    void add(const std::string& directory)
    {
        FastMutex::ScopedLock lock(_mutex);
        _directories.insert(directory);
    }

    // Tests and erases under one lock, so of two threads asking for the same directory only one
    // gets true and goes on to remove it.
    bool take(const std::string& directory)
    {
        FastMutex::ScopedLock lock(_mutex);
        return _directories.erase(directory) > 0;
    }

private:
    FastMutex _mutex;
    std::set<std::string> _directories;
};

HandedOutDirectories& handedOutDirectories()
{
    // Built on first use; C++ makes this initialisation thread-safe, and the mutex inside guards
    // the later calls.
    static HandedOutDirectories directories;
    return directories;
}

// Forms the registry key for both preprocess() and removeFile(). The two must derive it the same
// way, or take() would not find what add() stored.
std::string parentDirectory(const std::string& file)
{
    Path path(file);
    path.makeAbsolute();
    return path.parent().toString();
}

// Removes a file (and its handed-out private directory) when it goes.
class FileRemover
{
public:
    FileRemover(const std::string& file, bool active) : _file(file), _active(active) {}
    ~FileRemover()
    {
        if (_active)
            Utility::removeFile(_file);
    }
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

private:
    std::string _file;
    bool _active;
};

} // namespace

void Utility::buildFileList(std::set<std::string>& files, const std::vector<std::string>& includePatterns,
                            const std::vector<std::string>& excludePatterns)
{
    // Gathered apart from the caller's set, so the exclusions apply to this call's matches only,
    // and a file that several patterns match is handled once.
    std::set<std::string> found;
    for (const std::string& pattern : includePatterns)
        Glob::glob(pattern, found, Glob::GLOB_IGNORE_CASE);

    std::vector<std::unique_ptr<Glob>> excludes;
    for (const std::string& pattern : excludePatterns)
        excludes.emplace_back(new Glob(pattern, Glob::GLOB_IGNORE_CASE));

    for (const std::string& file : found)
    {
        const std::string text = Path(file).toString();
        bool excluded = false;
        for (const auto& pGlob : excludes)
            excluded = excluded || pGlob->match(text);
        if (!excluded)
            files.insert(file);
    }
}

void Utility::parse(const std::string& file, NameSpace::SymbolTable& symbols, const std::string& exec,
                    const std::string& options, const std::string& pathAddition)
{
    // Lives until parsing is over and removes the directory on return or on an exception. It is
    // not in the registry, so removeFile() deletes just the output file and leaves the directory
    // to this object.
    PrivateDirectory directory;
    const std::string preprocessed = preprocess(file, exec, options, pathAddition, directory.path());
    parseOnly(file, symbols, preprocessed, true);
}

void Utility::parse(const std::vector<std::string>& includePatterns,
                    const std::vector<std::string>& excludePatterns, NameSpace::SymbolTable& symbols,
                    const std::string& exec, const std::string& options, const std::string& pathAddition)
{
    std::set<std::string> files;
    buildFileList(files, includePatterns, excludePatterns);
    for (const std::string& file : files)
        parse(file, symbols, exec, options, pathAddition);
    // Runs after the last file, because a base class may be declared in a file that comes later in
    // the set than the class derived from it.
    fixup(symbols);
}

void Utility::parseOnly(const std::string& file, NameSpace::SymbolTable& symbols,
                        const std::string& preprocessedFile, bool removePreprocessedFile)
{
    // Declared before the stream, so the file is removed even if opening or parsing throws, and
    // only after the parser and the stream have been destroyed.
    FileRemover remover(preprocessedFile, removePreprocessedFile);
    std::ifstream istr(preprocessedFile, std::ios::in | std::ios::binary);
    if (!istr)
        throw OpenFileException(preprocessedFile);
    Parser parser(symbols, file, istr);
    parser.parse();
}

std::string Utility::preprocess(const std::string& file, const std::string& exec, const std::string& options,
                                const std::string& pathAddition)
{
    PrivateDirectory directory;
    std::string output = preprocess(file, exec, options, pathAddition, directory.path());
    // Registered before release(): if preprocessing or the registration throws, the local object
    // still owns the directory and removes it.
    handedOutDirectories().add(parentDirectory(output));
    directory.release();
    return output;
}

std::string Utility::preprocess(const std::string& file, const std::string& exec, const std::string& options,
                                const std::string& pathAddition, const std::string& directory)
{
    Path header(file);
    header.makeAbsolute();
    Path output(header);
    output.setExtension("i");

    // The template is split first and the base name put in afterwards, so
    // that a name holding separators or blanks stays inside its argument.
    Process::Args args;
    // With options "-E,-o%.i" and the header Foo.h, the arguments become "-E" and "-oFoo.i",
    // followed by the header's path.
    StringTokenizer parts(options, ",;\n", StringTokenizer::IGNORE_EMPTY | StringTokenizer::TRIM);
    for (const std::string& part : parts)
        args.push_back(replace(part, "%", header.getBaseName()));
    // Absolute, so it cannot be read as an option and names the header
    // from the program's working directory.
    args.push_back(header.toString());

    if (!pathAddition.empty())
    {
        // The change applies to this whole process and outlasts the call. The addition goes last,
        // so directories already in PATH are searched first.
        std::string path = Environment::get("PATH");
        path += Path::pathSeparator();
        path += pathAddition;
        Environment::set("PATH", path);
    }

    // A program named by a relative path is found from our directory, not
    // from the one it runs in.
    std::string program = exec;
    // A bare name such as "g++" holds no slash and is passed on as it is; "tools/cpp" is made
    // absolute.
    if (program.find('/') != std::string::npos)
        program = Path(exec).makeAbsolute().toString();

    ProcessHandle handle = Process::launch(program, args, directory);
    // Any exit code but zero counts as failure; the exception then unwinds to the caller's
    // PrivateDirectory, which removes partial output.
    if (handle.wait() != 0)
        throw RuntimeException("Failed to process file", header.toString());
    // The program has to write its output into its working directory under the header's name with
    // the extension "i": /src/Foo.h with directory /tmp/x/ gives /tmp/x/Foo.i. The parts are
    // simply joined, so directory must end with a separator. Whether the file exists shows only
    // when parseOnly() opens it.
    return directory + output.getFileName();
}

void Utility::fixup(NameSpace::SymbolTable& symbols)
{
    for (auto& entry : symbols)
    {
        if (entry.second->kind() == Symbol::KIND_STRUCT)
            static_cast<Struct*>(entry.second)->resolveBases();
    }
}

void Utility::removeFile(const std::string& file)
{
    try
    {
        File(file).remove();
    }
    catch (...)
    {
        // Clean-up only, often while another error goes on: the file left behind harms nothing.
    }
    // Done even if the file could not be deleted. Only a directory that preprocess() registered is
    // removed with its contents; for any other file the parent directory is left alone.
    const std::string directory = parentDirectory(file);
    if (handedOutDirectories().take(directory))
        PrivateDirectory::remove(directory);
}

// Works in one pass over the header: find the include guard, skip past its next mention, collect
// lines up to the first class definition, then search the collected lines for the prefix. Without
// a guard or a class, both results come back empty.
void Utility::detectPrefixAndIncludes(const std::string& headerFile, std::vector<std::string>& lines,
                                      std::string& prefix)
{
    std::ifstream istr(headerFile);
    if (!istr)
        throw OpenFileException(headerFile);

    const int blanks = StringTokenizer::IGNORE_EMPTY | StringTokenizer::TRIM;
    std::string line;
    std::string guard;
    while (std::getline(istr, line))
    {
        if (line.find("#ifndef") != std::string::npos)
        {
            StringTokenizer tokenizer(line, " \t", blanks);
            // The guard line must consist of exactly two words, as in "#ifndef FOO_H"; a trailing
            // comment would trip the assertion.
            KIVO_ASSERT(tokenizer.count() == 2);
            guard = tokenizer[1];
            break;
        }
    }
    if (guard.empty())
    {
        lines.clear();
        prefix.clear();
        return;
    }
    // Also consumes the line that names the guard again, normally its #define, so it does not end
    // up in lines.
    while (std::getline(istr, line) && line.find(guard) == std::string::npos)
    {
    }

    std::string apiPrefix;
    bool classFound = false;
    while (std::getline(istr, line))
    {
        // A line with a semicolon, such as the forward declaration "class Foo;", is collected like
        // an include; the first "class" line without one ends the collection.
        if (line.find("class") == std::string::npos || line.find(';') != std::string::npos)
        {
            lines.push_back(line);
            continue;
        }
        classFound = true;
        StringTokenizer tokenizer(line, " \t", blanks);
        for (unsigned i = 0; i + 1 < tokenizer.count(); ++i)
        {
            if (tokenizer[i] != "class")
                continue;
            const std::string& api = tokenizer[i + 1];
            // "class Foo_API Bar" gives the prefix "Foo"; "class Bar" leaves it empty, which turns
            // off the conflict check below.
            std::string::size_type pos = api.find("_API");
            if (pos != std::string::npos)
                apiPrefix = api.substr(0, pos);
            break;
        }
        break;
    }
    // An empty list has to leave here, since size() - 1 in the loop below would wrap round to a
    // huge index.
    if (!classFound || lines.empty())
    {
        if (!classFound)
            lines.clear();
        prefix.clear();
        return;
    }
    // Runs from the last line back to index 1. Each match overwrites prefix, so the one nearest
    // the top wins, and each is checked against the class's own prefix: "Foo_BEGIN" agrees with
    // "Foo_API".
    for (std::size_t i = lines.size() - 1; i >= 1; --i)
    {
        std::string::size_type pos = lines[i].find("_BEGIN");
        if (pos == std::string::npos)
            continue;
        prefix = lines[i].substr(0, pos);
        if (!apiPrefix.empty() && apiPrefix != prefix)
            throw SyntaxException("Conflicting prefixes detected: " + apiPrefix + "<->" + prefix);
    }
}

std::string Utility::replace(const std::string& text, const std::string& what, const std::string& with)
{
    // An empty search text would match at every position without advancing pos, and the loop would
    // not end.
    if (what.empty())
        return text;
    std::string result;
    std::string::size_type pos = 0;
    for (;;)
    {
        std::string::size_type found = text.find(what, pos);
        if (found == std::string::npos)
            break;
        result.append(text, pos, found - pos);
        result += with;
        // Continues behind the match in the source text, so inserted text is not searched again:
        // replacing "%" by "x%" in "a%b%" gives "ax%bx%".
        pos = found + what.size();
    }
    result.append(text, pos, std::string::npos);
    return result;
}

} // namespace CppParser
} // namespace Kivo
