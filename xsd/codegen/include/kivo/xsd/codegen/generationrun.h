#ifndef KIVO_XSD_CODEGEN_GENERATIONRUN_H
#define KIVO_XSD_CODEGEN_GENERATIONRUN_H

#include "kivo/xsd/codegen/schemainfo.h"

#include <map>
#include <string>
#include <vector>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

// The generation stage of a run: builds the classes of every schema and
// WSDL document in the registry and writes each target namespace's
// classes with that namespace's settings.
class GenerationRun
{
public:
    // The warning of a run whose documents give no class to write.
    static const std::string NO_CLASS_TO_WRITE;

    // Or-ed into the options of a run.
    enum Options
    {
        // Mixed content, xs:any and xs:anyAttribute, which the classes do
        // not hold, stop the run instead of being warned about.
        OPT_REFUSE_UNHELD = 1
    };

    explicit GenerationRun(const std::map<std::string, SchemaInfo>& schemaInfos, int options = 0);

    // Throws XSDException "no schema info for " + namespace for classes of a
    // namespace without settings.
    void execute();
    // After execute: what was left out of the generated code, one line each
    // (CppGen::warnings), and NO_CLASS_TO_WRITE where the run wrote no file.
    const std::vector<std::string>& warnings() const { return _warnings; }

private:
    const std::map<std::string, SchemaInfo>& _schemaInfos;
    std::vector<std::string> _warnings;
    const int _options;
};

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo

#endif
