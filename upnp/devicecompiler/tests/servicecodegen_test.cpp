/*
 * Checks the C++ text generated from service descriptions. Small services are put together as XML
 * by act(), arg() and var(), parsed through serviceOf(), and turned into a header and a source by
 * generate(), all in memory. The results are compared with stored files or searched for expected
 * fragments, read back through the C++ header parser, and given to a real compiler. Generating
 * also leaves symbols in the parser's global namespace tree, so tests that look classes up there
 * use namespaces of their own.
 */
#include "kivo/upnp/devicecompiler/servicecodegen.h"

#include "kivo/codegeneration/cppgenerator.h"
#include "kivo/codegeneration/utility.h"
#include "kivo/cppparser/attributesparser.h"
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/parser.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/variable.h"
#include "kivo/exception.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/upnp/devicecompiler/servicecontenthandler.h"
#include "kivo/upnp/urn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

using namespace Kivo::UPnP::DeviceCompiler;
using Kivo::CodeGeneration::CppGenerator;
using Kivo::CppParser::NameSpace;
using Kivo::CppParser::Struct;

namespace
{

const std::string DATA = DEVICECOMPILER_TEST_DATA_DIR;
const std::string NS = "RUdOV::LampDevice";

// The two texts as the generator streamed them; nothing is written to disk until a test does so.
struct Files
{
    std::string header;
    std::string source;
};

// The interface (or, with parent set, the implementation) class of a
// service as the program writes it, without the generation time.
Files generate(const Service& service, const std::string& className, const std::string& parent = "",
               const std::string& nameSpace = NS)
{
    std::ostringstream header, source;
    CppGenerator gen(nameSpace, "", true, "", header, source);
    // Makes the generator write the "//@" lines that the annotation checks depend on.
    gen.setWriteAttributes(true);
    // A generation time would make the text differ from run to run, and the golden comparison
    // could never hold.
    gen.setWriteTimestamp(false);
    // The parent decides which generator runs. "Changed" is the suffix for event members, so the
    // variable Status gives statusChanged. The URN is built from the class name, which is why the
    // Dimming header is annotated with "urn:schemas-upnp-org:service:Dimming:1".
    if (parent.empty())
        ServiceInterfaceCodeGen(gen, "include", false, "Changed")
            .generate(service, className,
                      Kivo::UPnP::URN("urn:schemas-upnp-org:service:" + className + ":1"));
    else
        ServiceImplCodeGen(gen, "include").generate(service, className, parent);
    return Files{header.str(), source.str()};
}

std::string readFile(const std::string& path)
{
    // Binary mode keeps line endings as they are stored, which a byte for byte comparison needs. A
    // file that cannot be opened reads as empty text, so the mistake surfaces in the comparison.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Wraps the fragments in the smallest document these tests need. Nothing is escaped here or in the
// helpers below, so names must not contain characters that are special in XML text.
Service serviceOf(const std::string& actions, const std::string& variables)
{
    return ServiceContentHandler::parseString("<scpd><actionList>" + actions +
                                              "</actionList><serviceStateTable>" + variables +
                                              "</serviceStateTable></scpd>");
}

// Events are off unless asked for, and only a variable that sends them gets an event member in the
// interface.
std::string var(const std::string& name, const std::string& type, bool events = false)
{
    return "<stateVariable sendEvents=\"" + std::string(events ? "yes" : "no") + "\"><name>" + name +
           "</name><dataType>" + type + "</dataType></stateVariable>";
}

// The argumentList element is written even for an action without arguments, so the parser also
// meets an empty list.
std::string act(const std::string& name, const std::string& args)
{
    return "<action><name>" + name + "</name><argumentList>" + args + "</argumentList></action>";
}

// With ret set the argument is marked as the return value of its action. The related variable
// gives the argument its type, and it may be left undefined on purpose to test the refusal.
std::string arg(const std::string& name, const std::string& dir, const std::string& related, bool ret = false)
{
    return "<argument><name>" + name + "</name><direction>" + dir + "</direction>" +
           (ret ? "<retval/>" : "") + "<relatedStateVariable>" + related +
           "</relatedStateVariable></argument>";
}

} // namespace

// The lighting services written as the lighting library's service classes
// expect them, byte for byte.
TEST(ServiceCodeGen, GoldenLightingServices)
{
    // A row with a parent yields the implementation class derived from it, the others an
    // interface. SwitchPower is generated both ways from the same description.
    const struct
    {
        std::string description;
        std::string className;
        std::string parent;
    } cases[] = {
        {DATA + "/gupnp-tools/SwitchPower-scpd.xml", "SwitchPower", ""},
        {DATA + "/Dimming1.xml", "Dimming", ""},
        {DATA + "/gupnp-tools/SwitchPower-scpd.xml", "SwitchPowerImpl", NS + "::SwitchPower"},
    };
    for (const auto& c : cases)
    {
        const Files files = generate(ServiceContentHandler::parseFile(c.description), c.className, c.parent);
        // After a deliberate change of the output, the expected files are
        // rewritten with DEVICECOMPILER_UPDATE_GOLDEN=1 and reviewed.
        if (std::getenv("DEVICECOMPILER_UPDATE_GOLDEN"))
        {
            // The temporary stream is destroyed at the end of the statement, which flushes and
            // closes the file, so the comparison below already reads the new text and an updating
            // run passes.
            std::ofstream(DATA + "/golden/" + c.className + ".h") << files.header;
            std::ofstream(DATA + "/golden/" + c.className + ".cpp") << files.source;
        }
        EXPECT_EQ(readFile(DATA + "/golden/" + c.className + ".h"), files.header) << c.className;
        EXPECT_EQ(readFile(DATA + "/golden/" + c.className + ".cpp"), files.source) << c.className;
    }
}

TEST(ServiceCodeGen, GoldenFilesCompile)
{
    // The layout of an include directory: the implementation names its
    // interface by the namespace path, the sources their own header flat.
    Kivo::Test::TemporaryDirectory dir("devicecompiler-golden");
    // The directories follow the namespace RUdOV::LampDevice.
    ASSERT_EQ(0, std::system(("mkdir -p " + dir.file("RUdOV/LampDevice")).c_str()));
    const char* const names[] = {"SwitchPower", "Dimming", "SwitchPowerImpl"};
    // The headers are all in place before the first source is compiled, because the implementation
    // header includes the interface header.
    for (const char* name : names)
    {
        const std::string header = readFile(DATA + "/golden/" + name + ".h");
        dir.writeFile(std::string(name) + ".h", header);
        // The second copy lets an include by namespace path succeed; the flat copy above serves
        // includes by bare name. The include guards keep the two from clashing.
        dir.writeFile(std::string("RUdOV/LampDevice/") + name + ".h", header);
    }
    for (const char* name : names)
    {
        const std::string cpp =
            dir.writeFile(std::string(name) + ".cpp", readFile(DATA + "/golden/" + name + ".cpp"));
        // One search directory is enough, since the flat headers and the RUdOV tree both start
        // there.
        const std::string command = std::string(DEVICECOMPILER_CXX) + " -std=c++17 -fsyntax-only -I " +
                                    dir.path() + " -I " DEVICECOMPILER_INCLUDES " " + cpp;
        EXPECT_EQ(0, std::system(command.c_str())) << command;
    }
}

// The header parser attaches to every symbol of a generated interface the
// attributes the generator gave it, read as the annotation parser reads
// their "//@" lines.
TEST(ServiceCodeGen, AnnotationsReadBackThroughTheHeaderParser)
{
    // The first service is made to be difficult: a quotation mark, a backslash and a hyphen in
    // names, none of which can stand in an identifier, and a return value. The other two are
    // ordinary descriptions.
    const struct
    {
        Service service;
        std::string className;
    } cases[] = {
        {serviceOf(act("Set-Mode", arg("Quote\"d", "in", "Mode") + arg("Back\\slash", "out", "Mode")) +
                       act("GetLevel", arg("Level", "out", "Level", true)),
                   var("Mode", "string", true) + var("Level", "ui1")),
         "Tricky"},
        {ServiceContentHandler::parseFile(DATA + "/gupnp-tools/SwitchPower-scpd.xml"), "SwitchPower"},
        {ServiceContentHandler::parseFile(DATA + "/Dimming1.xml"), "Dimming"},
    };
    for (const auto& c : cases)
    {
        // The symbol tree is shared by the whole process, so the class name goes into both
        // namespace names to keep the cases apart.
        const std::string source = "ReadBackSource" + c.className;
        const std::string target = "ReadBackTarget" + c.className;
        const Files files = generate(c.service, c.className, "", source);

        // The text is read into a namespace of its own, so the classes read
        // do not meet the ones written.
        std::string text = std::regex_replace(files.header, std::regex("(^|\n)#[^\n]*"), "$1");
        // Only the namespace is renamed, so class, members and annotations stay as generated.
        text = std::regex_replace(text, std::regex("namespace " + source), "namespace " + target);
        // All preprocessor lines were removed above, and this single line marker takes their
        // place. It names the same file that the parser is given below, so the symbols count as
        // belonging to that header.
        std::istringstream in("# 1 \"/gen/" + c.className + ".h\"\n" + text);
        NameSpace::SymbolTable symbols;
        Kivo::CppParser::Parser(symbols, "/gen/" + c.className + ".h", in).parse();

        // The generator entered this class while writing the text, and the parser entered the
        // other one. The cast also gives null when the name belongs to something other than a
        // class.
        const auto* pWritten =
            dynamic_cast<const Struct*>(NameSpace::root().lookup(source + "::" + c.className));
        const auto* pRead =
            dynamic_cast<const Struct*>(NameSpace::root().lookup(target + "::" + c.className));
        ASSERT_TRUE(pWritten && pRead) << c.className;
        // Flattens a class and its members into one string of the form name{key=value;key=value;},
        // so a single comparison covers every symbol and a failure shows where the two differ.
        auto all = [](const Struct* pClass, bool reparse)
        {
            std::string result;
            auto add = [&result, reparse](const Kivo::CppParser::Symbol& symbol)
            {
                Kivo::CppParser::Attributes attributes = symbol.attributes();
                // The written attributes are still in the form meant for output, with quotes and
                // escapes, while the parser's are already decoded. Writing them as annotation
                // lines, removing the "//@ " markers and parsing the rest brings both to the same
                // form.
                if (reparse)
                {
                    std::ostringstream lines;
                    Kivo::CodeGeneration::Utility::writeAttributes(lines, symbol.attributes(), 0);
                    std::istringstream in(std::regex_replace(lines.str(), std::regex("//@ "), ""));
                    // Without this the entries in output form could remain beside the parsed ones.
                    attributes.clear();
                    Kivo::CppParser::AttributesParser(attributes, in).parse();
                }
                result += symbol.name() + "{";
                for (const auto& entry : attributes)
                    result += entry.first + "=" + entry.second + ";";
                result += "}";
            };
            add(*pClass);
            for (auto it = pClass->begin(); it != pClass->end(); ++it)
                add(*it->second);
            return result;
        };
        // Only the written side goes through the extra round; the read side is taken just as the
        // header parser left it.
        EXPECT_EQ(all(pWritten, true), all(pRead, false));
    }
    // What the escaping is for: the names come back as written.
    const auto* pTricky =
        dynamic_cast<const Struct*>(NameSpace::root().lookup("ReadBackTargetTricky::Tricky"));
    ASSERT_TRUE(pTricky);
    // The method is found under its C++ name: "Set-Mode" starts in lower case and its hyphen
    // becomes an underscore.
    const auto* pMethod = pTricky->lookup("set_Mode");
    ASSERT_TRUE(pMethod);
    // The key uses the C++ parameter name, quote_d, while the value is the name from the
    // description with its quotation mark restored.
    EXPECT_EQ("Quote\"d", pMethod->attributes().getString("$quote_d.name"));
    EXPECT_EQ("Back\\slash", pMethod->attributes().getString("$back_slash.name"));
    EXPECT_EQ("Set-Mode", pMethod->attributes().getString("name"));
}

TEST(ServiceCodeGen, MethodsParametersAndEvents)
{
    // Covers the ways an argument can be passed. Text and URI inputs become const references,
    // numbers go by value, and outputs are plain references. An argument marked as return value
    // leaves the parameter list and gives the method its return type. Text and Count send no
    // events, so only Status and Moment get event members.
    const Service service =
        serviceOf(act("GetStatus", arg("ResultStatus", "out", "Status")) +
                      act("Get-Info", arg("Text", "in", "Text") + arg("Link", "in", "Link") +
                                          arg("Count", "in", "Count") + arg("Total", "out", "Count")) +
                      act("GetCount", arg("Ret", "out", "Count", true)) +
                      act("GetText", arg("Ret", "out", "Text", true)),
                  var("Status", "boolean", true) + var("Text", "string") + var("Link", "uri") +
                      var("Count", "ui4") + var("Moment", "dateTime", true));
    const Files files = generate(service, "Shapes");
    // The fragments contain their tabs and newlines, so indentation and the position of
    // annotations above a declaration are checked as well. The datetime.h include is expected
    // because Moment has the type dateTime.
    for (const char* line : {
             "\tvirtual void getStatus(bool& resultStatus) = 0;\n",
             "\t//@ $resultStatus={name=\"ResultStatus\", direction=out}\n\t//@ name=GetStatus\n"
             "\t//@ replyName=GetStatusResponse\n",
             "\tvirtual void get_Info(const std::string& text, const Kivo::URI& link, Kivo::UInt32 count, "
             "Kivo::UInt32& total) = 0;\n",
             "\tvirtual const Kivo::UInt32& getCount() = 0;\n",
             "\tvirtual std::string getText() = 0;\n",
             "\t//@ name=Status\n\t//@ oneway=true\n\tKivo::BasicEvent<const bool> statusChanged;\n",
             "\tKivo::BasicEvent<const Kivo::DateTime> momentChanged;\n",
             "#include \"kivo/datetime.h\"\n",
         })
        EXPECT_NE(std::string::npos, files.header.find(line)) << line << files.header;
}

TEST(ServiceCodeGen, NamesThatGiveNoIdentifierAreRefused)
{
    // Names are judged after conversion: "Delete" and "New" turn into the keywords delete and new
    // once the first letter is lowered, and "9Lives" starts with a digit. The last two rows refer
    // to variables that are not defined; the final one does so through a return value, which has
    // to be resolved like any other argument.
    const struct
    {
        std::string actions;
        std::string variables;
        std::string error;
    } cases[] = {
        {act("Delete", ""), "", "Name in service description gives no C++ identifier: Delete"},
        {act("9Lives", ""), "", "Name in service description gives no C++ identifier: 9Lives"},
        {act("Get", arg("New", "in", "S")), var("S", "ui1"),
         "Name in service description gives no C++ identifier: New"},
        {act("Get", arg("X", "in", "Missing")), var("S", "ui1"),
         "illegal reference to state variable: Missing"},
        {act("Get", arg("X", "in", "S", true)), var("T", "ui1"), "illegal reference to state variable: S"},
    };
    for (const auto& c : cases)
    {
        try
        {
            // Parsing and generating both stand inside the try, so the test does not depend on
            // which of the two steps refuses the service.
            generate(serviceOf(c.actions, c.variables), "Refused");
            ADD_FAILURE() << c.error;
        }
        catch (const Kivo::InvalidArgumentException& exc)
        {
            EXPECT_EQ(c.error, exc.message());
        }
    }
    // The name is set directly on the model, so the check on methodName works without the parser.
    Action action;
    action.setName("Line\nBreak");
    EXPECT_THROW(ServiceCodeGen::methodName(action), Kivo::InvalidArgumentException);
    StateVariable state(true);
    state.setName("Level-Now");
    // The first letter is lowered, the hyphen replaced and the suffix appended, in contrast to the
    // line break above, which is refused rather than replaced.
    EXPECT_EQ("level_NowChanged", ServiceCodeGen::eventName(state, "Changed"));
}

// Description names that give one C++ name twice: the later ones get a
// suffix, the annotations keep the names as written, and the interface and
// its implementation compile.
TEST(ServiceCodeGen, CollidingNamesAreMadeDistinct)
{
    // Methods and events share the scope of the class, and methods are named first. The action
    // StatusChanged therefore takes statusChanged, and the events of Status and status become
    // statusChanged_2 and statusChanged_3. Parameters are numbered within their own method, as a_b
    // and a_b_2. The variable Delete is allowed, because its event is called deleteChanged and is
    // no keyword.
    const Service service =
        serviceOf(act("AddAnyPortMapping",
                      arg("NewExternalPort", "in", "Port") + arg("NewExternalPort", "out", "Port")) +
                      act("GetInfo", "") + act("getInfo", "") + act("Get-Info", "") + act("Get_Info", "") +
                      act("StatusChanged", arg("A-b", "in", "Port") + arg("A_b", "in", "Port")),
                  var("Port", "ui2") + var("Status", "boolean", true) + var("status", "boolean", true) +
                      var("Delete", "boolean", true));
    const Files interface = generate(service, "Clash");
    for (const char* text : {
             "\tvirtual void addAnyPortMapping(Kivo::UInt16 newExternalPort, Kivo::UInt16& "
             "newExternalPort_2) = 0;\n",
             "\t//@ $newExternalPort={name=\"NewExternalPort\"}\n"
             "\t//@ $newExternalPort_2={name=\"NewExternalPort\", direction=out}\n",
             "\t//@ name=GetInfo\n\t//@ replyName=GetInfoResponse\n\tvirtual void getInfo() = 0;\n",
             "\t//@ name=getInfo\n\t//@ replyName=getInfoResponse\n\tvirtual void getInfo_2() = 0;\n",
             "\t//@ name=\"Get-Info\"\n\t//@ replyName=\"Get-InfoResponse\"\n\tvirtual void get_Info() = "
             "0;\n",
             "\t//@ name=Get_Info\n\t//@ replyName=Get_InfoResponse\n\tvirtual void get_Info_2() = 0;\n",
             "\tvirtual void statusChanged(Kivo::UInt16 a_b, Kivo::UInt16 a_b_2) = 0;\n",
             "\t//@ name=Status\n\t//@ oneway=true\n\tKivo::BasicEvent<const bool> statusChanged_2;\n",
             "\t//@ name=status\n\t//@ oneway=true\n\tKivo::BasicEvent<const bool> statusChanged_3;\n",
             "\tKivo::BasicEvent<const bool> deleteChanged;\n",
         })
        EXPECT_NE(std::string::npos, interface.header.find(text)) << text << interface.header;

    // A separate run of the generator has to arrive at the same suffixes as the interface did. If
    // they differed, a method would not override its counterpart and the class would stay
    // abstract.
    const Files impl = generate(service, "ClashImpl", NS + "::Clash");
    EXPECT_NE(std::string::npos,
              impl.source.find("void ClashImpl::getInfo_2()\n{\n\t_logger.debug(\"Entering "
                               "RUdOV::LampDevice::ClashImpl::getInfo_2()\");"))
        << impl.source;
    // The exception text uses the name from the description, without the suffix that getInfo_2
    // carries in C++.
    EXPECT_NE(std::string::npos, impl.source.find("Action: getInfo\""));
    EXPECT_NE(std::string::npos, impl.source.find("Action: Get_Info\""));

    Kivo::Test::TemporaryDirectory dir("devicecompiler-clash");
    ASSERT_EQ(0, std::system(("mkdir -p " + dir.file("RUdOV/LampDevice")).c_str()));
    // Stored by namespace path and by bare name, so either way of including the interface works.
    dir.writeFile("RUdOV/LampDevice/Clash.h", interface.header);
    dir.writeFile("Clash.h", interface.header);
    dir.writeFile("ClashImpl.h", impl.header);
    // An instance of the implementation only compiles when every method
    // of the interface is overridden.
    const std::string sources[] = {
        dir.writeFile("Clash.cpp", interface.source),
        dir.writeFile("ClashImpl.cpp", impl.source + "\nstatic RUdOV::LampDevice::ClashImpl instance;\n")};
    // The interface source is worth compiling too: its constructor lists the event members, so the
    // suffixed names there must match those in the header.
    for (const std::string& source : sources)
    {
        const std::string command = std::string(DEVICECOMPILER_CXX) + " -std=c++17 -fsyntax-only -I " +
                                    dir.path() + " -I " DEVICECOMPILER_INCLUDES " " + source;
        EXPECT_EQ(0, std::system(command.c_str())) << command;
    }
}
