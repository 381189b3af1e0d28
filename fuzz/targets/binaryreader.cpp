// Binary data from a peer, read value by value in an order the fuzzer
// chooses, in either byte order.

#include "kivo/binaryreader.h"
#include "fuzzsupport.h"

#include <sstream>

// Splits the input into a short program and the data it works on. Each program byte picks one read
// by its value modulo 10, and all reads share one stream, so each starts where the one before it
// stopped.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Kivo::BinaryReader;
    Kivo::Fuzz::Input input(data, size);
    // The modulo keeps the program to at most 31 operations: a first byte of 35 asks for 3.
    const std::string program = input.bytes(input.byte() % 32);
    std::istringstream in(input.rest());
    // The parity of the program's length picks the byte order: 3 operations read big-endian, 4
    // little-endian.
    BinaryReader reader(in, program.size() % 2 ? BinaryReader::BIG_ENDIAN_BYTE_ORDER
                                               : BinaryReader::LITTLE_ENDIAN_BYTE_ORDER);
    for (unsigned char op : program)
    {
        switch (op % 10)
        {
        case 0:
        {
            bool v;
            reader >> v;
            break;
        }
        case 1:
        {
            short v;
            reader >> v;
            break;
        }
        case 2:
        {
            long v;
            reader >> v;
            break;
        }
        case 3:
        {
            Kivo::UInt64 v;
            reader >> v;
            break;
        }
        case 4:
        {
            double v;
            reader >> v;
            break;
        }
        case 5:
        {
            std::string v;
            reader >> v;
            break;
        }
        case 6:
        {
            Kivo::UInt32 v;
            reader.read7BitEncoded(v);
            break;
        }
        case 7:
        {
            Kivo::UInt64 v;
            reader.read7BitEncoded(v);
            break;
        }
        case 8:
            reader.readBOM();
            break;
        default:
        {
            std::string v;
            // Only values ending in 9 get here, and the whole value is the length asked for: 9, 19
            // and so on up to 249.
            reader.readRaw(op, v);
            break;
        }
        }
    }
    return 0;
}
