// Finds the classes that contain each other and holds the members on such a
// cycle by shared pointer, so that the classes can be declared ahead.

#include "kivo/xsd/codegen/builtintypemap.h"
#include "kivo/xsd/codegen/cppgen.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

namespace
{

// A class of the table by its place: target namespace and class name.
using ClassKey = std::pair<std::string, std::string>;

} // namespace

const ClassInfo* CppGen::generatedClass(const TypeInfo& type) const
{
    if (type.name().empty() || builtinTypeMap().isBuiltin(type) || type.name().find('<') != std::string::npos)
        return nullptr;
    const Schemas::const_iterator itSchema = _schemas.find(type.xmlNamespace());
    if (itSchema == _schemas.end())
        return nullptr;
    const ClassMap::const_iterator itClass = itSchema->second.find(type.name());
    // Alias entries are stored under the simple type's name, not their own.
    if (itClass == itSchema->second.end() || itClass->second.name() != type.name() ||
        itClass->second.cppNamespace() != type.cppNamespace())
        return nullptr;
    return &itClass->second;
}

void CppGen::holdCyclicMembersByPointer()
{
    // A member held by value needs its class complete, and so does a base
    // class: classes that need each other that way cannot be declared. The
    // strongly connected components of that graph (Tarjan's algorithm, with
    // an explicit stack so that a deep hierarchy cannot exhaust the call
    // stack) name the members that must be held by shared pointer instead.
    std::vector<ClassInfo*> nodes;
    std::map<const ClassInfo*, std::size_t> index;
    for (auto& schema : _schemas)
    {
        for (auto& entry : schema.second)
        {
            if (generatedClass(entry.second.type()) == &entry.second)
            {
                index[&entry.second] = nodes.size();
                nodes.push_back(&entry.second);
            }
        }
    }
    std::vector<std::vector<std::size_t>> edges(nodes.size());
    for (std::size_t n = 0; n < nodes.size(); ++n)
    {
        if (const ClassInfo* pBase = generatedClass(nodes[n]->parent()))
            edges[n].push_back(index.at(pBase));
        for (const auto& entry : nodes[n]->variables())
        {
            const Variable& var = entry.second;
            if (var.isSharedPtr() || var.nillable())
                continue;
            if (const ClassInfo* pType = generatedClass(var.type()))
                edges[n].push_back(index.at(pType));
        }
    }

    const std::size_t UNSEEN = static_cast<std::size_t>(-1);
    std::vector<std::size_t> order(nodes.size(), UNSEEN);
    std::vector<std::size_t> low(nodes.size(), 0);
    std::vector<std::size_t> component(nodes.size(), UNSEEN);
    std::vector<bool> onStack(nodes.size(), false);
    std::vector<std::size_t> stack;
    std::size_t counter = 0;
    std::size_t components = 0;
    // Each frame: a node and the index of its next edge.
    std::vector<std::pair<std::size_t, std::size_t>> frames;
    for (std::size_t start = 0; start < nodes.size(); ++start)
    {
        if (order[start] != UNSEEN)
            continue;
        frames.emplace_back(start, 0);
        order[start] = low[start] = counter++;
        stack.push_back(start);
        onStack[start] = true;
        while (!frames.empty())
        {
            const std::size_t node = frames.back().first;
            std::size_t& next = frames.back().second;
            if (next < edges[node].size())
            {
                const std::size_t to = edges[node][next++];
                if (order[to] == UNSEEN)
                {
                    order[to] = low[to] = counter++;
                    stack.push_back(to);
                    onStack[to] = true;
                    frames.emplace_back(to, 0);
                }
                else if (onStack[to])
                    low[node] = std::min(low[node], order[to]);
                continue;
            }
            if (low[node] == order[node])
            {
                std::size_t member;
                do
                {
                    member = stack.back();
                    stack.pop_back();
                    onStack[member] = false;
                    component[member] = components;
                } while (member != node);
                ++components;
            }
            frames.pop_back();
            if (!frames.empty())
                low[frames.back().first] = std::min(low[frames.back().first], low[node]);
        }
    }

    for (std::size_t n = 0; n < nodes.size(); ++n)
    {
        std::vector<unsigned> cyclic;
        for (const auto& entry : nodes[n]->variables())
        {
            const Variable& var = entry.second;
            if (var.isSharedPtr() || var.nillable())
                continue;
            const ClassInfo* pType = generatedClass(var.type());
            if (pType && component[index.at(pType)] == component[n])
                cyclic.push_back(entry.first);
        }
        for (unsigned member : cyclic)
            nodes[n]->holdMemberByPointer(member);
    }
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
