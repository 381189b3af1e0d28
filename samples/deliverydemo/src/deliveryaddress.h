/*
 * Keeps an order's destination as plain values without checking them. The setters copy in what
 * they are given; the getters return references into the object, apart from the house number,
 * which goes by value. A returned reference therefore shows later changes and must not outlive the
 * address.
 */
#ifndef PIZZERIA_DELIVERYADDRESS_H
#define PIZZERIA_DELIVERYADDRESS_H

#include "kivo/types.h"

#include <string>

namespace Pizzeria
{

struct DeliveryAddressDetails
{
    // Has no initializer, so a default-initialized structure holds an indeterminate value;
    // DeliveryAddress starts its own at 0.0.
    double milesAway;
};

// Where and to whom a pizza is delivered.
class DeliveryAddress
{
public:
    DeliveryAddress() = default;

    const std::string& getPersonName() const { return _personName; }
    void setPersonName(const std::string& personName) { _personName = personName; }
    const std::string& getStreetName() const { return _streetName; }
    void setStreetName(const std::string& streetName) { _streetName = streetName; }
    Kivo::Int16 getHouseNo() const { return _houseNo; }
    void setHouseNo(Kivo::Int16 houseNo) { _houseNo = houseNo; }
    const std::string& getCityName() const { return _cityName; }
    void setCityName(const std::string& cityName) { _cityName = cityName; }
    const std::string& getZip() const { return _zip; }
    void setZip(const std::string& zip) { _zip = zip; }
    const std::string& getState() const { return _state; }
    void setState(const std::string& state) { _state = state; }
    const std::string& getPhoneNo() const { return _phoneNo; }
    void setPhoneNo(const std::string& phoneNo) { _phoneNo = phoneNo; }
    const DeliveryAddressDetails& getDetails() const { return _details; }
    void setDetails(const DeliveryAddressDetails& details) { _details = details; }

    // "person, street houseNo, city, zip", then ", state" and ", Phone: phone"
    // when those are not empty.
    std::string toString() const;

private:
    std::string _personName;
    std::string _streetName;
    // Stays 0 until set, and toString() prints that 0 like any other number.
    Kivo::Int16 _houseNo = 0;
    std::string _cityName;
    std::string _zip;
    // May stay empty; toString() then drops the separator too.
    std::string _state;
    std::string _phoneNo;
    DeliveryAddressDetails _details{0.0};
};

} // namespace Pizzeria

#endif
