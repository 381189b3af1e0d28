/*
 * Holds the pizza values exchanged with the service. A Pizza owns its details and its list of
 * toppings by value, so copying one copies every topping. Values are stored unchecked, and the
 * getters for details, name and toppings return references into the pizza.
 */
#ifndef PIZZERIA_DOC_PIZZA_H
#define PIZZERIA_DOC_PIZZA_H

#include "topping.h"

#include <string>
#include <vector>

namespace Pizzeria
{

// Nutrition details of a pizza.
class PizzaDetails
{
public:
    PizzaDetails() = default;
    // Three doubles in a row: the compiler does not notice swapped arguments.
    PizzaDetails(double calories, double carboHydrates, double percentFat)
        : _calories(calories), _carboHydrates(carboHydrates), _percentFat(percentFat)
    {
    }
    PizzaDetails(const PizzaDetails&) = default;
    PizzaDetails& operator=(const PizzaDetails&) = default;
    virtual ~PizzaDetails() = default;

    double getCalories() const { return _calories; }
    void setCalories(double calories) { _calories = calories; }
    double getCarboHydrates() const { return _carboHydrates; }
    void setCarboHydrates(double carboHydrates) { _carboHydrates = carboHydrates; }
    double getPercentFat() const { return _percentFat; }
    void setPercentFat(double percentFat) { _percentFat = percentFat; }

private:
    double _calories = 0;
    double _carboHydrates = 0;
    double _percentFat = 0;
};

// A pizza on the menu: base price in cents, details, name and toppings.
class Pizza
{
public:
    // Starts with price 0, zero details, an empty name and no toppings.
    Pizza() = default;
    // The price comes first and the name third, in the order of the members.
    Pizza(Kivo::UInt32 basePrice, const PizzaDetails& details, const std::string& name,
          const std::vector<ExtTopping>& toppings)
        : _basePrice(basePrice), _details(details), _name(name), _toppings(toppings)
    {
    }
    Pizza(const Pizza&) = default;
    Pizza& operator=(const Pizza&) = default;
    virtual ~Pizza() = default;

    Kivo::UInt32 getBasePrice() const { return _basePrice; }
    // Unsigned, so a negative price would wrap round to a huge one.
    void setBasePrice(Kivo::UInt32 basePrice) { _basePrice = basePrice; }
    const PizzaDetails& getDetails() const { return _details; }
    void setDetails(const PizzaDetails& details) { _details = details; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    // Copy the list to keep it: a later setToppings changes what this reference shows and
    // invalidates iterators into it.
    const std::vector<ExtTopping>& getToppings() const { return _toppings; }
    // Replaces the whole list. To add one topping, copy the list, append to the copy and set that.
    void setToppings(const std::vector<ExtTopping>& toppings) { _toppings = toppings; }

private:
    Kivo::UInt32 _basePrice = 0;
    PizzaDetails _details;
    std::string _name;
    std::vector<ExtTopping> _toppings;
};

} // namespace Pizzeria

#endif
