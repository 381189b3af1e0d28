/*
 * Turns a block of fuzzer bytes into a sequence of deserializer calls and runs them against a
 * message taken from the same block. fuzzDeserializer() splits the input, lets the target
 * configure a fresh deserializer, and hands program and message to driveDeserializer(). That
 * function brackets the program between the begin and end of the message and keeps a stack of open
 * values, so each end call matches the latest begin. An exception from the deserializer abandons
 * the remaining steps, and expectingFailures() absorbs it if it belongs to the library's family.
 */
#ifndef KIVO_FUZZ_DESERIALIZERDRIVER_H
#define KIVO_FUZZ_DESERIALIZERDRIVER_H

#include "fuzzsupport.h"
#include "kivo/drovik/deserializer.h"

#include <istream>
#include <sstream>
#include <string>
#include <vector>

namespace Kivo
{
namespace Fuzz
{

// Reads a message through a deserializer as generated skeletons and proxies
// do, in a shape chosen by the fuzzer: program holds one operation a byte
// (values of every type, structures, sequences, nullable and optional
// values), always properly nested, so only the message is hostile, never
// the calls. Exceptions pass to the caller.
inline void driveDeserializer(Kivo::Drovik::Deserializer& deserializer, const std::string& program,
                              std::istream& message)
{
    using Kivo::Drovik::Deserializer;
    // Three bits of an operation select the name, so the table needs exactly eight entries.
    static const char* const NAMES[] = {"a", "b", "value", "item", "return", "name", "x", "y"};
    deserializer.setup(message);
    std::string messageName;
    const auto type = deserializer.findMessage(messageName);
    deserializer.deserializeMessageBegin(messageName, type);

    enum Open
    {
        STRUCT,
        NULLABLE,
        OPTIONAL
    };
    // Holds the kind and name of each value that was begun and not yet ended, innermost last. The
    // name is kept because the end call must repeat the one given at the begin.
    std::vector<std::pair<Open, std::string>> open;
    // Ends the innermost open value.
    const auto closeInnermost = [&]
    {
        // Copies the entry, since pop_back() destroys the original before the name is used.
        const auto [kind, openName] = open.back();
        open.pop_back();
        if (kind == STRUCT)
            deserializer.deserializeStructEnd(openName);
        else if (kind == NULLABLE)
            deserializer.deserializeNullableEnd(openName);
        else
            deserializer.deserializeOptionalEnd(openName);
    };
    for (unsigned char op : program)
    {
        // The top three bits pick the name, bit 4 the mandatory flag and the low four bits the
        // operation. For 0x5A that gives name 2, "value", mandatory, and operation 10, the start
        // of a structure.
        const std::string name = NAMES[(op >> 5) & 7];
        const bool mandatory = (op & 0x10) != 0;
        switch (op & 0x0f)
        {
        case 0:
        {
            std::string v;
            deserializer.deserialize(name, mandatory, v);
            break;
        }
        case 1:
        {
            Kivo::Int32 v;
            deserializer.deserialize(name, mandatory, v);
            break;
        }
        case 2:
        {
            Kivo::UInt64 v;
            deserializer.deserialize(name, mandatory, v);
            break;
        }
        case 3:
        {
            double v;
            deserializer.deserialize(name, mandatory, v);
            break;
        }
        case 4:
        {
            bool v;
            deserializer.deserialize(name, mandatory, v);
            break;
        }
        case 5:
        {
            std::vector<char> v;
            deserializer.deserialize(name, mandatory, v);
            break;
        }
        case 6:
        {
            char v;
            deserializer.deserialize(name, mandatory, v);
            break;
        }
        case 7:
        {
            long v;
            deserializer.deserialize(name, mandatory, v);
            break;
        }
        case 8:
        {
            Kivo::UInt8 v;
            deserializer.deserialize(name, mandatory, v);
            break;
        }
        case 9:
        {
            float v;
            deserializer.deserialize(name, mandatory, v);
            break;
        }
        case 10:
            // A value is pushed only if its begin returned true; one that was not found gets no
            // end call.
            if (deserializer.deserializeStructBegin(name, mandatory))
                open.emplace_back(STRUCT, name);
            break;
        case 11:
        {
            bool isNull = false;
            if (deserializer.deserializeNullableBegin(name, mandatory, isNull))
            {
                // A null value has no content and is ended at once. Otherwise it stays open, and
                // the operations that follow read inside it until it is closed.
                if (isNull)
                    deserializer.deserializeNullableEnd(name);
                else
                    open.emplace_back(NULLABLE, name);
            }
            break;
        }
        case 12:
        {
            bool isSpecified = false;
            if (deserializer.deserializeOptionalBegin(name, mandatory, isSpecified))
            {
                if (isSpecified)
                    open.emplace_back(OPTIONAL, name);
                else
                    deserializer.deserializeOptionalEnd(name);
            }
            break;
        }
        case 13:
        {
            // A sequence of strings, read until an element is missing.
            Kivo::UInt32 lengthHint = 0;
            if (deserializer.deserializeSequenceBegin(name, mandatory, lengthHint))
            {
                std::string element;
                // Passing false for mandatory lets a missing element end the loop through the
                // return value. The limit is 64 elements whatever lengthHint says, and the
                // sequence is ended within this operation, so it never enters the stack.
                for (int i = 0; i < 64 && deserializer.deserialize("item", false, element); ++i)
                {
                }
                deserializer.deserializeSequenceEnd(name);
            }
            break;
        }
        default:
            // Codes 14 and 15 close the innermost value and do nothing when none is open.
            if (!open.empty())
                closeInnermost();
            break;
        }
    }
    // Values the program left open are ended from the inside out before the message itself.
    while (!open.empty())
        closeInnermost();
    deserializer.deserializeMessageEnd(messageName, type);
}

// A whole fuzz target for deserializer D: the input holds the program's
// length, the program, what configure takes for itself, then the message.
template <class D, class Configure>
int fuzzDeserializer(const std::uint8_t* data, std::size_t size, Configure configure)
{
    Input input(data, size);
    // The first byte gives a program length of 0 to 47; 200, for example, becomes 200 % 48 = 8.
    // With too little input the program is just shorter.
    const std::string program = input.bytes(input.byte() % 48);
    expectingFailures(
        [&]
        {
            D deserializer;
            // Has to come before input.rest(), which takes everything that remains and would leave
            // configure() only zeros.
            configure(deserializer, input);
            std::istringstream message(input.rest());
            driveDeserializer(deserializer, program, message);
        });
    return 0;
}

} // namespace Fuzz
} // namespace Kivo

#endif
