#include "kivo/net/networkinitializer.h"

#include <atomic>

namespace Kivo
{
namespace Net
{

namespace
{

// The BSD socket layer needs no start-up; the count mirrors what a platform
// that does would keep, so unmatched references show up in tests.
std::atomic<int> startupReferences{0};

} // namespace

void initializeNetwork()
{
    ++startupReferences;
}

void uninitializeNetwork()
{
    --startupReferences;
}

int networkReferenceCount()
{
    return startupReferences.load();
}

NetworkInitializer::NetworkInitializer()
{
    initializeNetwork();
}

NetworkInitializer::~NetworkInitializer()
{
    uninitializeNetwork();
}

} // namespace Net
} // namespace Kivo
