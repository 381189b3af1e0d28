# cmake -DOUTPUT=<file.cpp> -DDESCRIPTIONS=<file;...> -P embeddescriptions.cmake
#   Writes a source that holds each description's bytes unchanged and looks
#   them up by file name (kivo/samples/servicedescriptions.h).
set(arrays "")
set(entries "")
set(index 0)
foreach(description IN LISTS DESCRIPTIONS)
  get_filename_component(name ${description} NAME)
  file(READ ${description} bytes HEX)
  string(LENGTH "${bytes}" digits)
  math(EXPR length "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(APPEND arrays "const unsigned char DOCUMENT_${index}[] = {${bytes}};\n")
  string(APPEND entries "        {\"${name}\", std::string(reinterpret_cast<const char*>(DOCUMENT_${index}), ${length})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Generated from the service descriptions at build time. Do not edit.

#include \"kivo/samples/servicedescriptions.h\"

#include \"kivo/exception.h\"

#include <map>

namespace
{

${arrays}
} // namespace

const std::string& Kivo::Samples::serviceDescription(const std::string& fileName)
{
    static const std::map<std::string, std::string> documents = {
${entries}    };
    const auto it = documents.find(fileName);
    if (it == documents.end())
        throw Kivo::NotFoundException(\"service description\", fileName);
    return it->second;
}
")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.new ${OUTPUT})
file(REMOVE ${OUTPUT}.new)
