#ifndef KIVO_NET_NETWORKINITIALIZER_H
#define KIVO_NET_NETWORKINITIALIZER_H

namespace Kivo
{
namespace Net
{

// Takes one start-up reference on the platform's socket layer. Every address
// implementation, socket implementation and resolver call holds one for as
// long as it lives. The socket layer here needs no start-up, so the reference
// is only counted; the count lets tests prove that every reference taken is
// given back. Throws NetException "Failed to initialize network subsystem"
// when the platform refuses.
void initializeNetwork();

// Gives back one start-up reference; never throws.
void uninitializeNetwork();

// The number of start-up references held in the process right now.
int networkReferenceCount();

// Holds one start-up reference for the lifetime of the guard.
class NetworkInitializer
{
public:
    NetworkInitializer();
    ~NetworkInitializer();

    NetworkInitializer(const NetworkInitializer&) = delete;
    NetworkInitializer& operator=(const NetworkInitializer&) = delete;
};

} // namespace Net
} // namespace Kivo

#endif
