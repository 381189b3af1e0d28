#ifndef KIVO_INSTANTIATOR_H
#define KIVO_INSTANTIATOR_H

namespace Kivo
{

// Creates objects of some class derived from Base, for a factory that picks
// the class by name.
template <class Base> class AbstractInstantiator
{
public:
    AbstractInstantiator() = default;
    virtual ~AbstractInstantiator() = default;
    AbstractInstantiator(const AbstractInstantiator&) = delete;
    AbstractInstantiator& operator=(const AbstractInstantiator&) = delete;

    // A new object that the caller owns.
    virtual Base* createInstance() const = 0;
};

// Creates default-constructed objects of class C.
template <class C, class Base> class Instantiator : public AbstractInstantiator<Base>
{
public:
    Base* createInstance() const override { return new C; }
};

} // namespace Kivo

#endif
