#ifndef KIVO_PATH_H
#define KIVO_PATH_H

#include "kivo/foundation.h"

#include <string>
#include <vector>

namespace Kivo {

// A file-system path held as its parts: node, device, directories, file
// name, version and an absolute flag. Paths are read and written in the
// Unix, Windows and VMS syntaxes; the native syntax is Unix. A Path never
// touches the file system while it is parsed or written.
class Path
{
public:
    enum Style
    {
        PATH_UNIX = 0,    // Unix syntax
        PATH_WINDOWS = 1, // Windows syntax
        PATH_VMS = 2,     // VMS syntax
        PATH_NATIVE = 3,  // the platform's syntax (Unix)
        PATH_GUESS = 4    // parsing: chosen from the text; writing: native
    };

    using StringVec = std::vector<std::string>;

    Path();
    explicit Path(bool absolute);
    // Parse in the native syntax.
    Path(const char* path);
    Path(const std::string& path);
    Path(const char* path, Style style);
    Path(const std::string& path, Style style);
    Path(const Path& path) = default;
    // The parent made a directory, with fileName as file name (not parsed).
    Path(const Path& parent, const std::string& fileName);
    Path(const Path& parent, const char* fileName);
    // The parent resolved with a relative path.
    Path(const Path& parent, const Path& relative);
    ~Path() = default;

    Path& operator=(const Path& path);
    Path& operator=(const std::string& path);
    Path& operator=(const char* path);
    void swap(Path& path);

    Path& assign(const Path& path);
    Path& assign(const std::string& path);
    Path& assign(const std::string& path, Style style);
    Path& assign(const char* path);

    Path& parse(const std::string& path) { return assign(path); }
    Path& parse(const std::string& path, Style style) { return assign(path, style); }
    // Parse into a fresh path and assign only on success.
    bool tryParse(const std::string& path);
    bool tryParse(const std::string& path, Style style);
    // Parse, then make the last component a directory.
    Path& parseDirectory(const std::string& path);
    Path& parseDirectory(const std::string& path, Style style);

    // Text forms; toString() uses the native syntax.
    std::string toString() const;
    std::string toString(Style style) const;

    // The file name becomes the last directory.
    Path& makeDirectory();
    // The last directory becomes the file name (of a directory path).
    Path& makeFile();
    Path& makeParent();
    Path& makeAbsolute();
    Path& makeAbsolute(const Path& base);
    // Appends the directories of path unchanged, and takes its file name.
    Path& append(const Path& path);
    // An absolute path replaces this one; a relative one is pushed onto it.
    Path& resolve(const Path& path);

    bool isAbsolute() const { return _absolute; }
    bool isRelative() const { return !_absolute; }
    bool isDirectory() const { return _name.empty(); }

    Path& setNode(const std::string& node);
    const std::string& getNode() const { return _node; }
    Path& setDevice(const std::string& device);
    const std::string& getDevice() const { return _device; }
    int depth() const { return int(_dirs.size()); }
    // Directory n (0 is the outermost); n == depth() gives the file name.
    const std::string& directory(int n) const;
    const std::string& operator[](int n) const { return directory(n); }

    // Ignores "" and "."; ".." removes the last directory where it can.
    Path& pushDirectory(const std::string& dir);
    Path& popDirectory();
    Path& popFrontDirectory();

    Path& setFileName(const std::string& name);
    const std::string& getFileName() const { return _name; }
    Path& setBaseName(const std::string& name);
    std::string getBaseName() const;
    Path& setExtension(const std::string& extension);
    std::string getExtension() const;
    const std::string& version() const { return _version; }

    Path& clear();
    Path parent() const;
    Path absolute() const;
    Path absolute(const Path& base) const;

    // The separator between the entries of a list of directories (':').
    static char pathSeparator();

    // The current directory, the home directory and the directory for
    // temporary files, each ending in a separator.
    static std::string current();
    static std::string home();
    static std::string temp();
    // The null device.
    static std::string null();
    // Expands $NAME and ${NAME} from the environment; a reference to an unset
    // variable stays as written. Nothing else in the text is interpreted.
    static std::string expand(const std::string& path);
    static void listRoots(std::vector<std::string>& roots);
    // Paths are UTF-8 on this platform; the text is returned unchanged.
    static std::string transcode(const std::string& path);

    // Searches name in the directories of a list separated by
    // pathSeparator() (entries trimmed, empty ones skipped, surrounding
    // double quotes removed); true and path set when found.
    static bool find(const std::string& pathList, const std::string& name, Path& path);
    static bool find(StringVec::const_iterator it, const StringVec::const_iterator& end, const std::string& name,
                     Path& path);

private:
    void parseUnix(const std::string& path);
    void parseWindows(const std::string& path);
    void parseVMS(const std::string& path);
    void parseGuess(const std::string& path);
    std::string buildUnix() const;
    std::string buildWindows() const;
    std::string buildVMS() const;

    std::string _node;
    std::string _device;
    std::string _name;
    std::string _version;
    StringVec _dirs;
    bool _absolute;
};

inline void swap(Path& p1, Path& p2)
{
    p1.swap(p2);
}

} // namespace Kivo

#endif
