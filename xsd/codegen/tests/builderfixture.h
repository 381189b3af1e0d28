#ifndef KIVO_XSD_CODEGEN_TESTS_BUILDERFIXTURE_H
#define KIVO_XSD_CODEGEN_TESTS_BUILDERFIXTURE_H

#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/uri.h"
#include "kivo/xsd/codegen/cppgen.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "kivo/xsd/types/definitions.h"
#include "kivo/xsd/types/typesmanager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// Builds the classes of small schema and WSDL documents in this process.
// The registry lives as long as the process, so every model gets target
// namespaces of its own: "{ns}" and "{ns2}" in the texts stand for them.
class BuiltModel
{
public:
    using CppGen = Kivo::XSD::CodeGen::CppGen;
    using ClassInfo = Kivo::XSD::CodeGen::ClassInfo;
    using Variable = Kivo::XSD::CodeGen::Variable;
    using MethodInfo = Kivo::XSD::CodeGen::MethodInfo;

    // documents: file name and text; the first is the one loaded, the others
    // are there to be imported.
    explicit BuiltModel(const std::vector<std::pair<std::string, std::string>>& documents)
        : _dir("schemac-model")
    {
        static int counter = 0;
        ++counter;
        ns = "urn:kivo:schemac:" + std::to_string(counter);
        ns2 = ns + ":other";
        for (const auto& doc : documents)
            _dir.writeFile(doc.first, expand(doc.second));
        _first = documents.front().first;
    }

    // Parses, resolves and builds; exceptions of any stage pass to the
    // caller. cppNamespaces: target namespace ("{ns}", "{ns2}") to C++
    // namespace.
    void build(const std::map<std::string, std::string>& cppNamespaces = {{"{ns}", "Test"},
                                                                          {"{ns2}", "Other"}})
    {
        const std::map<std::string, std::string> locations;
        Kivo::XSD::Parser::XSDContentHandler::loadXSD(Kivo::URI("file://" + _dir.file(_first)), locations);
        auto& manager = Kivo::XSD::Types::TypesManager::instance();
        manager.fixupSchemas();
        std::map<std::string, Kivo::XSD::CodeGen::SchemaInfo> infos;
        for (const auto& entry : cppNamespaces)
        {
            const std::string target = expand(entry.first);
            infos.insert(
                {target, Kivo::XSD::CodeGen::SchemaInfo(target, entry.second, "", _dir.path(), _dir.path(),
                                                        _dir.path(), {}, {}, true, false, false)});
        }
        _pGen.reset(new CppGen(infos));
        _pGen->setRefuseUnheld(refuseUnheld);
        const std::vector<std::string> mine = {ns, ns2};
        for (const std::string& target : mine)
        {
            if (manager.hasSchema(target))
                _pGen->prepareSchema(manager.getSchema(target));
        }
        for (const std::string& target : mine)
        {
            if (manager.hasSchema(target))
                manager.getSchema(target).accept(*_pGen);
        }
        for (const std::string& target : mine)
        {
            if (manager.hasDefinitions(target))
                manager.getDefinitions(target).accept(*_pGen);
        }
        _pGen->addConstructors();
    }

    const CppGen::Schemas& schemas() const { return _pGen->schemas(); }
    const std::vector<std::string>& warnings() const { return _pGen->warnings(); }

    const ClassInfo& cls(const std::string& name, bool other = false) const
    {
        return _pGen->schemas().at(other ? ns2 : ns).at(name);
    }

    bool has(const std::string& name, bool other = false) const
    {
        const auto it = _pGen->schemas().find(other ? ns2 : ns);
        return it != _pGen->schemas().end() && it->second.count(name) != 0;
    }

    static const Variable& member(const ClassInfo& c, const std::string& name)
    {
        for (const auto& entry : c.variables())
        {
            if (entry.second.name() == name)
                return entry.second;
        }
        throw std::runtime_error("no member " + name);
    }

    // The methods of that name, in the order added.
    static std::vector<const MethodInfo*> methods(const ClassInfo& c, const std::string& name)
    {
        std::vector<const MethodInfo*> result;
        auto range = c.methods().equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            result.push_back(&it->second);
        return result;
    }

    // Passed to CppGen::setRefuseUnheld.
    bool refuseUnheld = false;
    std::string ns;
    std::string ns2;

private:
    std::string expand(std::string text) const
    {
        for (const auto& pair :
             {std::make_pair(std::string("{ns2}"), ns2), std::make_pair(std::string("{ns}"), ns)})
        {
            for (std::string::size_type pos; (pos = text.find(pair.first)) != std::string::npos;)
                text.replace(pos, pair.first.size(), pair.second);
        }
        return text;
    }

    TemporaryDirectory _dir;
    std::string _first;
    std::unique_ptr<CppGen> _pGen;
};

// A schema document in the target namespace {ns} with the prefix tns.
inline std::string schema(const std::string& body, const std::string& extra = "")
{
    return "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:tns='{ns}' xmlns:o='{ns2}' "
           "targetNamespace='{ns}' elementFormDefault='qualified' " +
           extra + ">" + body + "</xs:schema>";
}

} // namespace Test
} // namespace Kivo

#endif
