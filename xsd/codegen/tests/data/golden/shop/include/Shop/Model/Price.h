// 
// Price.h
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#ifndef Shop_Model_Price_INCLUDED
#define Shop_Model_Price_INCLUDED


#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"
#include <string>


namespace Shop {
namespace Model {


//@ name=Price
//@ namespace="urn:kivo:shop"
//@ serialize
class Price
{
public:
	Price();

	Price(
		Kivo::Optional<double > value, 
		const Kivo::Optional<std::string >& currency);

	virtual ~Price();

	const Kivo::Optional<std::string >& getCurrency() const;

	Kivo::Optional<double > getValue() const;

	void setCurrency(const Kivo::Optional<std::string >& val);

	void setValue(Kivo::Optional<double > val);

private:
	//@ inline=true
	//@ mandatory=false
	//@ name=value
	//@ order=0
	//@ schemaType=decimal
	Kivo::Optional<double > _value;

	//@ mandatory=false
	//@ name=currency
	//@ namespace
	//@ order=1
	//@ type=attr
	Kivo::Optional<std::string > _currency;

};


inline const Kivo::Optional<std::string >& Price::getCurrency() const
{
	return _currency;
}


inline Kivo::Optional<double > Price::getValue() const
{
	return _value;
}


inline void Price::setCurrency(const Kivo::Optional<std::string >& val)
{
}


inline void Price::setValue(Kivo::Optional<double > val)
{
	_value = val;
}


} } // Shop::Model


#endif // Shop_Model_Price_INCLUDED
