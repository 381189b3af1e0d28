// 
// Address.h
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) Sample.
// All rights reserved.
// 


#ifndef Sample_Types_Address_INCLUDED
#define Sample_Types_Address_INCLUDED


#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"
#include <string>


namespace Sample {
namespace Types {


//@ name=AddressType
//@ namespace="urn:sample:types"
//@ serialize
class Address
{
public:
	Address();

	virtual ~Address();

	const std::string& getStreet() const;

	void setStreet(const std::string& val);

private:
	//@ name=street
	//@ order=0
	std::string _street;

};


inline const std::string& Address::getStreet() const
{
	return _street;
}


inline void Address::setStreet(const std::string& val)
{
	_street = val;
}


} } // Sample::Types


#endif // Sample_Types_Address_INCLUDED
