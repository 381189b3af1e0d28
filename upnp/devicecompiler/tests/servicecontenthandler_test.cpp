/*
 * Checks how ServiceContentHandler turns a UPnP service description into a Service, and how it
 * refuses bad input. Small builders wrap XML fragments into whole documents, and summary flattens
 * the parsed model into one line, so a table of cases can compare successes and errors alike as
 * plain strings. The remaining tests cover external entities, the size limit, a missing file and
 * two packaged descriptions read from disk. The expected strings depend on the exact text the
 * builders emit, so changing a builder shifts the columns in the error cases.
 */
#include "kivo/upnp/devicecompiler/servicecontenthandler.h"

#include "kivo/exception.h"
#include "kivo/xml/saxexception.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kivo::UPnP::DeviceCompiler;

namespace
{

std::string scpd(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n<scpd xmlns=\"urn:schemas-upnp-org:service-1-0\">" + body + "</scpd>";
}

// The two opening tags add 20 characters, so an action's content starts at column 67. With the 14
// characters of "<name>A</name>" before it, vendorExtra is reported at column 81.
std::string action(const std::string& body)
{
    return "<actionList><action>" + body + "</action></actionList>";
}

// The attributes text is pasted straight after the tag name, so it must bring its own leading
// space.
std::string variable(const std::string& body, const std::string& attributes = "")
{
    return "<serviceStateTable><stateVariable" + attributes + ">" + body +
           "</stateVariable></serviceStateTable>";
}

// A compact text of the parts of a service a case looks at.
std::string summary(const Service& service)
{
    // A description without specVersion yields 1.0, and giving only a minor of 3 yields 1.3.
    std::string text = std::to_string(service.major()) + "." + std::to_string(service.minor());
    for (const Action& a : service.actions())
    {
        text += " A:" + a.name() + (a.isOptional() ? "?" : "");
        // An argument with no related state variable ends at its direction mark, as in "I<".
        for (const Argument& arg : a.arguments())
            text += " " + arg.name() + (arg.direction() == Argument::DIR_OUT ? ">" : "<") +
                    arg.relatedStateVariable();
        // The return value is held apart from the argument list, so it is printed after the
        // arguments and its related state variable is not shown.
        if (a.hasReturnValue())
            text += " ret=" + a.returnValue().name();
    }
    for (const StateVariable& v : service.stateVariables())
    {
        // The marks come in a fixed order: "?" for optional, "!" for evented, then the type, which
        // stays empty when no dataType was given. "V:S?:bool" is an optional boolean that sends no
        // events.
        text += " V:" + v.name() + (v.isOptional() ? "?" : "") + (v.sendEvents() ? "!" : "") + ":" + v.type();
        if (!v.defaultValue().empty())
            text += "=" + v.defaultValue();
        // Dereferenced for every variable, so even one without limits needs a restriction object,
        // whose text is then empty.
        text += v.restriction()->toString();
    }
    return text;
}

} // namespace

// Each case: document, the model's summary or the error's class and text.
TEST(ServiceContentHandler, ReadsDescriptionsStrictlyInStructureAndFreelyInOrder)
{
    // Placed before the action's name in its case, to show that child order does not matter.
    const std::string outArg =
        "<argumentList><argument><name>Out</name><direction>out</direction><relatedStateVariable>S</"
        "relatedStateVariable></argument></argumentList>";
    // Positions tell when a check runs. A repeated action or variable name is reported at its
    // closing name tag, but a repeated argument at its closing argument tag, because direction or
    // retval may still follow the name. The same name is accepted once as in and once as out.
    // Where two arguments are marked as return value, the last one is kept.
    const struct
    {
        std::string xml;
        std::string expected;
    } cases[] = {
        {scpd(""), "1.0"},
        {scpd("<specVersion><major> 2 </major><minor>1</minor></specVersion>"), "2.1"},
        {scpd("<specVersion><minor>3</minor></specVersion>"), "1.3"},
        {scpd(action(outArg + "<name> Get </name><Optional/>")), "1.0 A:Get? Out>S"},
        {scpd(action(
             "<name>Get</name><argumentList><argument><retVal/><name>R1</name><direction>out</direction>"
             "</argument><argument><direction>out</direction><retval/><name>R2</name></argument>"
             "<argument><name>I</name><direction> in </direction></argument></argumentList>")),
         "1.0 A:Get I< ret=R2"},
        {scpd(action("<argumentList><argument><direction>OUT</direction></argument></argumentList>")),
         "RangeException: value must be 'in' or 'out'"},
        {scpd(action("<argumentList><argument><retVal/><direction>in</direction></argument></argumentList>")),
         "AssertionViolationException"},
        {scpd(action("<name>A</name><vendorExtra/>")),
         "IllegalStateException: line 2, column 81: element \"vendorExtra\" is not allowed in \"action\""},
        {scpd("<actionList><name>A</name></actionList>"),
         "IllegalStateException: line 2, column 59: element \"name\" is not allowed in \"actionList\""},
        {scpd(action("<name>A<b/></name>")),
         "IllegalStateException: line 2, column 74: element \"b\" is not allowed in \"name\""},
        {"<?xml version=\"1.0\"?>\n<root>\n<device/></root>",
         "IllegalStateException: line 2, column 0: document element \"root\" is not \"scpd\": not a service "
         "description"},
        {scpd("<actionList><action><name>A</name></action><action><name>A</name></action></actionList>"),
         "DataFormatException: line 2, column 105: action \"A\" appears twice"},
        {scpd(variable("<name>S</name>") + variable("<name>S</name>")),
         "DataFormatException: line 2, column 172: state variable \"S\" appears twice"},
        {scpd(action("<argumentList><argument><name>X</name></argument><argument><name>X</name></argument>"
                     "</argumentList>")),
         "DataFormatException: line 2, column 140: argument \"X\" appears twice"},
        {scpd(action("<argumentList><argument><name>X</name><direction>out</direction></argument>"
                     "<argument><name>X</name><retval/></argument></argumentList>")),
         "DataFormatException: line 2, column 175: argument \"X\" appears twice"},
        {scpd(action(
                  "<name>Get</name><argumentList><argument><name>X</name><direction>in</direction></argument>"
                  "<argument><name>X</name><direction>out</direction></argument></argumentList>") +
              "<actionList><action><name>get</name></action></actionList>" + variable("<name>S</name>") +
              variable("<name>s</name>")),
         "1.0 A:Get X< X> A:get V:S!: V:s!:"},
        {scpd(variable("<name>S</name><dataType> ui4 </dataType><defaultValue> 5 </defaultValue>")),
         "1.0 V:S!:Kivo::UInt32= 5 "},
        {scpd(variable("<dataType>boolean</dataType><name>S</name><Optional/>", " sendEvents=\"no\"")),
         "1.0 V:S?:bool"},
        {scpd(variable("<name>S</name>", " sendEvents=\"No\"")), "1.0 V:S!:"},
        {scpd(variable("<name>S</name><sendEventsAttribute>no</sendEventsAttribute>")), "1.0 V:S:"},
        {scpd(variable("<name>S</name><allowedValueList><allowedValue>a</allowedValue><allowedValue> a "
                       "</allowedValue></allowedValueList>")),
         "1.0 V:S!:[ a |a]"},
        {scpd(variable("<name>S</name><allowedValueList><allowedValue>a</allowedValue></allowedValueList>"
                       "<allowedValueRange><minimum>0</minimum><maximum>9</maximum><step>3</step>"
                       "</allowedValueRange>")),
         "1.0 V:S!:[0-9]"},
        {scpd(variable("<dataType>UI4</dataType>")), "DataFormatException: Illegal data type: UI4"},
        {scpd(variable("<allowedValueRange><minimum>0.5</minimum></allowedValueRange>")), "SyntaxException"},
        {scpd(variable("<allowedValueRange><step>0</step></allowedValueRange>")),
         "DataFormatException: line 2, column 107: step 0 of an allowed value range is below 1"},
        // A ui4 range reaches past 32-bit int.
        {scpd(variable("<name>S</name><dataType>ui4</dataType><allowedValueRange><minimum>0</minimum>"
                       "<maximum>4294967295</maximum></allowedValueRange>")),
         "1.0 V:S!:Kivo::UInt32[0-4294967295]"},
        {scpd("<specVersion><major>0</major></specVersion>"), "AssertionViolationException"},
        {scpd("<specVersion>"), "SAXParseException"},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every failing case together with its
    // XML.
    for (const auto& c : cases)
    {
        std::string result;
        try
        {
            result = summary(ServiceContentHandler::parseString(c.xml));
        }
        catch (const Kivo::Exception& exc)
        {
            result = exc.className();
            // Keeps what follows the last "::", so the table can name exception classes without
            // their namespace.
            std::string::size_type pos = result.rfind("::");
            if (pos != std::string::npos)
                result.erase(0, pos + 2);
            // An expectation without a colon compares the class name alone. With a colon the
            // message is compared too, falling back to displayText when the message is empty.
            if (c.expected.find(':') != std::string::npos)
                result += ": " + (exc.message().empty() ? exc.displayText() : exc.message());
        }
        EXPECT_EQ(c.expected, result) << c.xml;
    }
}

TEST(ServiceContentHandler, RefusesExternalEntitiesAndOversizedDocuments)
{
    const std::string withEntity =
        "<?xml version=\"1.0\"?><!DOCTYPE scpd [<!ENTITY x SYSTEM \"/etc/passwd\">]>"
        "<scpd><actionList><action><name>&x;</name></action></actionList></scpd>";
    try
    {
        Service service = ServiceContentHandler::parseString(withEntity);
        // A fatal assertion, because the next line indexes the first action.
        ASSERT_EQ(1u, service.actions().size());
        EXPECT_EQ("", service.actions()[0].name());
    }
    catch (const Kivo::Exception&)
    {
        // Refusing the document is as good as leaving the entity unread.
    }
    // The padding alone equals the limit, so the surrounding tags push the document past it. The
    // XML is otherwise well formed, leaving size as the reason for refusal.
    const std::string large = scpd(std::string(ServiceContentHandler::MAX_DOCUMENT_SIZE, ' '));
    EXPECT_THROW(ServiceContentHandler::parseString(large), Kivo::DataFormatException);
    EXPECT_THROW(ServiceContentHandler::parseFile("/nonexistent/description.xml"), Kivo::OpenFileException);
}

// Descriptions nobody here wrote, shipped by a Debian package.
TEST(ServiceContentHandler, ReadsPackagedDescriptions)
{
    // Joined by literal concatenation, so the macro must expand to a quoted string.
    const std::string dir = DEVICECOMPILER_TEST_DATA_DIR "/gupnp-tools/";
    // RetTargetValue appears as an ordinary out argument here, since the file does not mark it as
    // a return value.
    EXPECT_EQ("1.0 A:SetTarget newTargetValue<Target A:GetTarget RetTargetValue>Target A:GetStatus "
              "ResultStatus>Status V:Target:bool=0 V:Status!:bool=0",
              summary(ServiceContentHandler::parseFile(dir + "SwitchPower-scpd.xml")));
    // Here the getters do mark return values, hence "ret=" and no argument entries. Default and
    // range follow the type directly, as in "=0[0-100]".
    EXPECT_EQ("1.0 A:SetLoadLevelTarget newLoadlevelTarget<LoadLevelTarget A:GetLoadLevelTarget "
              "ret=retLoadlevelTarget A:GetLoadLevelStatus ret=retLoadlevelStatus "
              "V:LoadLevelTarget:Kivo::UInt8=0[0-100] V:LoadLevelStatus!:Kivo::UInt8=0[0-100]",
              summary(ServiceContentHandler::parseFile(dir + "Dimming-scpd.xml")));
}
