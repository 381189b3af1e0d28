#ifndef KIVO_DIGESTENGINE_H
#define KIVO_DIGESTENGINE_H

#include "kivo/foundation.h"

#include <string>
#include <vector>

namespace Kivo
{

// The interface of every message digest: feed the message in pieces with
// update(), then digest() finishes it, returns the digest and leaves the
// engine ready for the next message.
class DigestEngine
{
public:
    using Digest = std::vector<unsigned char>;

    DigestEngine() = default;
    virtual ~DigestEngine() = default;

    DigestEngine(const DigestEngine&) = delete;
    DigestEngine& operator=(const DigestEngine&) = delete;

    void update(const void* data, unsigned length) { updateImpl(data, length); }
    // Feeds the string's bytes; a string longer than 4 GiB goes in pieces.
    void update(const std::string& data);

    // Number of bytes of a digest.
    virtual unsigned digestLength() const = 0;
    // Forgets everything fed so far.
    virtual void reset() = 0;
    // Finishes the message and resets the engine. The reference stays valid
    // until the next digest() on this engine or the engine's destruction.
    virtual const Digest& digest() = 0;

    // Two lower-case hexadecimal digits per byte, high nibble first.
    static std::string digestToHex(const Digest& digest);

protected:
    virtual void updateImpl(const void* data, unsigned length) = 0;
};

} // namespace Kivo

#endif
