#ifndef PIZZERIA_PIZZA_H
#define PIZZERIA_PIZZA_H

#include "topping.h"

#include <string>
#include <vector>

namespace Pizzeria
{

// Nutrition details of a pizza.
struct PizzaDetails
{
    double calories;
    double percentFat;
    double carboHydrates;
};

// A pizza on the menu: base price in cents, toppings and details. A new
// pizza costs 400 and has 350 calories, 35 % fat and 12 carbohydrates.
class Pizza
{
public:
    explicit Pizza(const std::string& name = "", Kivo::UInt32 basePrice = 400)
        : _name(name), _basePrice(basePrice), _details{350.0, 35.0, 12.0}
    {
    }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const std::vector<ExtTopping>& getToppings() const { return _toppings; }
    void setToppings(const std::vector<ExtTopping>& toppings) { _toppings = toppings; }
    Kivo::UInt32 getBasePrice() const { return _basePrice; }
    void setBasePrice(Kivo::UInt32 basePrice) { _basePrice = basePrice; }
    const PizzaDetails& getDetails() const { return _details; }
    void setDetails(const PizzaDetails& details) { _details = details; }

    // "name([topping,price]... Price: 4.50)", the base price in currency units.
    std::string toString() const;

private:
    std::string _name;
    std::vector<ExtTopping> _toppings;
    Kivo::UInt32 _basePrice;
    PizzaDetails _details;
};

} // namespace Pizzeria

#endif
