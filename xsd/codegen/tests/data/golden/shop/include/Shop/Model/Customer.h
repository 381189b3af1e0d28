// 
// Customer.h
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#ifndef Shop_Model_Customer_INCLUDED
#define Shop_Model_Customer_INCLUDED


#include "Shop/Model/Party.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"
#include <string>


namespace Shop {
namespace Model {


//@ name=CustomerType
//@ namespace="urn:kivo:shop"
//@ serialize
class Customer: public Party
{
public:
	Customer();

	Customer(
		Kivo::Optional<Kivo::UInt64 > revision, 
		const Kivo::Drovik::SchemaDateTimeValue& created, 
		Kivo::Int64 id, 
		const std::string& name, 
		const Kivo::Optional<Kivo::Drovik::SchemaDateTimeValue >& born, 
		Kivo::Optional<bool > vip, 
		const Kivo::Optional<std::string >& email, 
		const Kivo::Optional<std::string >& phone);

	virtual ~Customer();

	const Kivo::Optional<std::string >& getEmail() const;

	const Kivo::Optional<std::string >& getPhone() const;

	Kivo::Optional<bool > getVip() const;

	void setEmail(const Kivo::Optional<std::string >& val);

	void setPhone(const Kivo::Optional<std::string >& val);

	void setVip(Kivo::Optional<bool > val);

private:
	//@ mandatory=false
	//@ name=vip
	//@ namespace
	//@ order=0
	//@ type=attr
	Kivo::Optional<bool > _vip;

	//@ mandatory=false
	//@ name=email
	//@ order=1
	Kivo::Optional<std::string > _email;

	//@ mandatory=false
	//@ name=phone
	//@ order=2
	Kivo::Optional<std::string > _phone;

};


inline const Kivo::Optional<std::string >& Customer::getEmail() const
{
	return _email;
}


inline const Kivo::Optional<std::string >& Customer::getPhone() const
{
	return _phone;
}


inline Kivo::Optional<bool > Customer::getVip() const
{
	return _vip;
}


inline void Customer::setEmail(const Kivo::Optional<std::string >& val)
{
	_email = val;
}


inline void Customer::setPhone(const Kivo::Optional<std::string >& val)
{
	_phone = val;
}


inline void Customer::setVip(Kivo::Optional<bool > val)
{
	_vip = val;
}


} } // Shop::Model


#endif // Shop_Model_Customer_INCLUDED
