// Text renderings of the pizzeria's data classes.

#include "deliveryaddress.h"
#include "pizza.h"

#include "kivo/numberformatter.h"

namespace Pizzeria
{

// The price stays in whole cents, so Cheese at 100 gives "[Cheese,100]". An ExtTopping's remark
// isn't shown.
std::string Topping::toString() const
{
    return "[" + _name + "," + Kivo::NumberFormatter::format(_price) + "]";
}

std::string Pizza::toString() const
{
    std::string text = _name + "(";
    for (const auto& topping : _toppings)
        text += topping.toString();
    // Dividing by 100.0 keeps the cents: 450 gives 4.50, where integer division would give 4.
    return text + " Price: " + Kivo::NumberFormatter::format(_basePrice / 100.0, 2) + ")";
}

std::string DeliveryAddress::toString() const
{
    // The house number is widened to int for the formatter.
    std::string text = _personName + ", " + _streetName + " " + Kivo::NumberFormatter::format(int(_houseNo)) +
                       ", " + _cityName + ", " + _zip;
    if (!_state.empty())
        text += ", " + _state;
    if (!_phoneNo.empty())
        text += ", Phone: " + _phoneNo;
    return text;
}

} // namespace Pizzeria
