#ifndef KIVO_DNSSD_OPAQUEHANDLE_H
#define KIVO_DNSSD_OPAQUEHANDLE_H

namespace Kivo
{
namespace DNSSD
{

// A typed wrapper of a backend's reference to a running platform operation,
// so that applications never see the platform's types. The Tag makes the
// handle kinds distinct types that do not convert into each other.
template <class Base, int Tag, Base NullValue = 0> class OpaqueHandle
{
public:
    // The null handle.
    OpaqueHandle() : _h(NullValue), _aux(0) {}

    template <class T> OpaqueHandle(T* h, int aux = 0) : _h(reinterpret_cast<Base>(h)), _aux(aux) {}

    OpaqueHandle(const OpaqueHandle& other) = default;
    OpaqueHandle& operator=(const OpaqueHandle& other) = default;
    ~OpaqueHandle() {}

    // The reference, converted back to the backend's pointer type.
    template <class T> T cast() const { return reinterpret_cast<T>(_h); }

    // Makes the handle null; the auxiliary value stays.
    void reset() { _h = NullValue; }

    bool isNull() const { return _h == NullValue; }
    int aux() const { return _aux; }

    bool operator==(const OpaqueHandle& other) const { return _h == other._h; }
    bool operator!=(const OpaqueHandle& other) const { return _h != other._h; }
    bool operator<(const OpaqueHandle& other) const { return _h < other._h; }

private:
    Base _h;
    int _aux;
};

typedef OpaqueHandle<long, 1> ServiceHandle;
typedef OpaqueHandle<long, 2> RecordHandle;
typedef OpaqueHandle<long, 3> BrowseHandle;

} // namespace DNSSD
} // namespace Kivo

#endif
