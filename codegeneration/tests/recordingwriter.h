/*
 * Turns the calls a code generator makes on its writer into a transcript that tests can compare.
 * The overrides build a line starting with a keyword and pass it to add(), which appends it to the
 * public calls vector, so call order is kept. A test drives the object like a real writer, then
 * looks at single entries or at joined(). No C++ text is formatted or written to a stream here.
 */
#ifndef KIVO_CODEGENERATION_TESTS_RECORDINGWRITER_H
#define KIVO_CODEGENERATION_TESTS_RECORDINGWRITER_H

#include "kivo/codegeneration/codegenerator.h"
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/typedef.h"
#include "kivo/cppparser/variable.h"

#include <string>
#include <vector>

// A writer that records each call as one line of text.
class RecordingWriter : public Kivo::CodeGeneration::CodeGenerator
{
public:
    RecordingWriter(const std::string& nameSpace = "App", bool flat = false)
        : CodeGenerator(nameSpace, "Lib", flat, "")
    {
    }

    // The struct is ignored. Empty names still leave their separating space, so module "Svc" with
    // no library or package gives "beginFile Svc" plus two trailing spaces.
    void beginFile(const Kivo::CppParser::Struct*, const std::string& module, const std::string& library,
                   const std::string& package) override
    {
        add("beginFile " + module + " " + library + " " + package);
    }
    void endFile() override { add("endFile"); }
    void writeInclude(const std::string& file, bool inHeader) override
    {
        add(std::string(inHeader ? "include " : "srcInclude ") + file);
    }
    void writeSystemInclude(const std::string& file) override { add("systemInclude " + file); }
    void beginNameSpace(const std::string& ns) override { add("beginNameSpace " + ns); }
    void writeFwdDecls(const FwdDecls& decls) override
    {
        std::string text = "fwdDecls";
        // A declaration of Foo in App from App/Foo.h adds " App::Foo@App/Foo.h"; an empty list
        // leaves the bare word "fwdDecls".
        for (const FwdDecl& decl : decls)
            text += " " + decl.nameSpace + "::" + decl.className + "@" + decl.includeFile;
        add(text);
    }
    void endNameSpace(const std::string& ns) override { add("endNameSpace " + ns); }
    void beginClass(const Kivo::CppParser::Struct* pStruct, const Properties& props) override
    {
        // The struct must not be null, since its name is read without a check.
        add("beginClass " + pStruct->name() + props_(props));
    }
    void endClass() override { add("endClass"); }
    void beginMethod(const Kivo::CppParser::Function* pFunction, const Properties& props) override
    {
        add("beginMethod " + pFunction->name() + props_(props));
    }
    // Method bodies get the prefix "code" and loose implementation text gets "line", so a
    // transcript shows which of the two calls was made.
    void writeMethodImplementation(const std::string& code) override { add("code " + code); }
    void writeImplementation(const std::string& code) override { add("line " + code); }
    void endMethod(const Kivo::CppParser::Function* pFunction, const Properties&) override
    {
        add("endMethod " + pFunction->name());
    }
    void beginVariables() override { add("beginVariables"); }
    void writeVariable(const Kivo::CppParser::Variable* pVariable) override
    {
        add("variable " + pVariable->name());
    }
    void writeTypeDef(const Kivo::CppParser::TypeDef* pTypeDef) override
    {
        // A null typedef is accepted here and recorded as "typedef -".
        add(pTypeDef ? "typedef " + pTypeDef->name() : std::string("typedef -"));
    }
    void endVariables() override { add("endVariables"); }

    void add(const std::string& line) { calls.push_back(line); }

    std::string joined() const
    {
        std::string result;
        for (const std::string& call : calls)
            result += call + "\n";
        return result;
    }

    std::vector<std::string> calls;

private:
    // Entries follow the iteration order of the Properties container, each with a leading space,
    // so empty properties add nothing to the line.
    static std::string props_(const Properties& props)
    {
        std::string text;
        for (const auto& entry : props)
            text += " " + entry.first + "=" + entry.second;
        return text;
    }
};

#endif
