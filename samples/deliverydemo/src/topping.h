#ifndef PIZZERIA_TOPPING_H
#define PIZZERIA_TOPPING_H

#include "kivo/types.h"

#include <string>

namespace Pizzeria
{

// A topping the pizzeria offers, with its price in cents.
class Topping
{
public:
    Topping() = default;
    Topping(const std::string& name, Kivo::UInt32 price) : _name(name), _price(price) {}
    Topping(const Topping&) = default;
    Topping& operator=(const Topping&) = default;
    virtual ~Topping() = default;

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    Kivo::UInt32 getPrice() const { return _price; }
    void setPrice(Kivo::UInt32 price) { _price = price; }

    // "[name,price]".
    std::string toString() const;

private:
    std::string _name;
    Kivo::UInt32 _price = 0;
};

// A topping with a free-text remark; pizzas always hold these.
class ExtTopping : public Topping
{
public:
    ExtTopping() = default;
    // Leaves the remark empty.
    ExtTopping(const std::string& name, Kivo::UInt32 price) : Topping(name, price) {}
    ExtTopping(const ExtTopping&) = default;
    ExtTopping& operator=(const ExtTopping&) = default;

    const std::string& getAddInfo() const { return _addInfo; }
    void setAddInfo(const std::string& addInfo) { _addInfo = addInfo; }

private:
    std::string _addInfo;
};

} // namespace Pizzeria

#endif
