/*
 * Holds the address values sent with an order. DeliveryAddress contains its details by value, so a
 * copy is independent of its source. Setters store what they are given without checking it, and
 * string getters return references into the object, which show later changes and must not outlive
 * it.
 */
#ifndef PIZZERIA_DOC_DELIVERYADDRESS_H
#define PIZZERIA_DOC_DELIVERYADDRESS_H

#include "kivo/types.h"

#include <string>

namespace Pizzeria
{

class DeliveryAddressDetails
{
public:
    DeliveryAddressDetails() = default;
    // Explicit, so a bare number or {2.5} is not accepted where details are expected; write
    // DeliveryAddressDetails(2.5).
    explicit DeliveryAddressDetails(double milesAway) : _milesAway(milesAway) {}
    DeliveryAddressDetails(const DeliveryAddressDetails&) = default;
    DeliveryAddressDetails& operator=(const DeliveryAddressDetails&) = default;
    virtual ~DeliveryAddressDetails() = default;

    double getMilesAway() const { return _milesAway; }
    void setMilesAway(double milesAway) { _milesAway = milesAway; }

private:
    double _milesAway = 0;
};

// Where and to whom a pizza is delivered; members in the service's order.
class DeliveryAddress
{
public:
    DeliveryAddress() = default;
    // City comes first and zip last, unlike a postal address. The five arguments after houseNo are
    // all strings, so swapping two of them still compiles.
    DeliveryAddress(const std::string& cityName, const DeliveryAddressDetails& details, Kivo::Int16 houseNo,
                    const std::string& state, const std::string& streetName, const std::string& personName,
                    const std::string& phoneNo, const std::string& zip)
        : _cityName(cityName), _details(details), _houseNo(houseNo), _state(state), _streetName(streetName),
          _personName(personName), _phoneNo(phoneNo), _zip(zip)
    {
    }
    DeliveryAddress(const DeliveryAddress&) = default;
    // With copying and the destructor declared, no move operations are generated; moving an
    // address copies its strings.
    DeliveryAddress& operator=(const DeliveryAddress&) = default;
    virtual ~DeliveryAddress() = default;

    const std::string& getCityName() const { return _cityName; }
    void setCityName(const std::string& cityName) { _cityName = cityName; }
    const DeliveryAddressDetails& getDetails() const { return _details; }
    void setDetails(const DeliveryAddressDetails& details) { _details = details; }
    // 16 bits, signed: the largest house number is 32767.
    Kivo::Int16 getHouseNo() const { return _houseNo; }
    void setHouseNo(Kivo::Int16 houseNo) { _houseNo = houseNo; }
    const std::string& getState() const { return _state; }
    void setState(const std::string& state) { _state = state; }
    const std::string& getStreetName() const { return _streetName; }
    void setStreetName(const std::string& streetName) { _streetName = streetName; }
    const std::string& getPersonName() const { return _personName; }
    void setPersonName(const std::string& personName) { _personName = personName; }
    const std::string& getPhoneNo() const { return _phoneNo; }
    void setPhoneNo(const std::string& phoneNo) { _phoneNo = phoneNo; }
    const std::string& getZip() const { return _zip; }
    void setZip(const std::string& zip) { _zip = zip; }

private:
    std::string _cityName;
    DeliveryAddressDetails _details;
    // Zero until set, just as the strings start empty; there is no separate mark for a member that
    // was never set.
    Kivo::Int16 _houseNo = 0;
    std::string _state;
    std::string _streetName;
    std::string _personName;
    std::string _phoneNo;
    std::string _zip;
};

} // namespace Pizzeria

#endif
