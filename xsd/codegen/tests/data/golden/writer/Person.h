// 
// Person.h
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) Sample.
// All rights reserved.
// 


#ifndef Sample_Types_Person_INCLUDED
#define Sample_Types_Person_INCLUDED


#include "kivo/drovik/schematemporal.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"
#include <string>
#include <vector>


namespace Sample {
namespace Types {
class Address;
} } 


namespace Sample {
namespace Types {


//@ name=Person
//@ namespace="urn:sample:types"
//@ serialize
class Person
{
public:
	Person();

	virtual ~Person();

	const Kivo::Optional<Kivo::SharedPtr<Address > >& getAddress() const;

	Kivo::Optional<int > getAge() const;

	const Kivo::Drovik::SchemaDateTimeValue& getBorn() const;

	const std::string& getName() const;

	const std::vector<Kivo::Nullable<int > >& getValues() const;

	void setAddress(const Kivo::Optional<Kivo::SharedPtr<Address > >& val);

	void setAge(Kivo::Optional<int > val);

	void setBorn(const Kivo::Drovik::SchemaDateTimeValue& val);

	void setName(const std::string& val);

	void setValues(const std::vector<Kivo::Nullable<int > >& val);

private:
	//@ name=name
	//@ order=0
	std::string _name;

	//@ mandatory=false
	//@ name=age
	//@ order=1
	Kivo::Optional<int > _age;

	//@ mandatory=false
	//@ name=address
	//@ order=2
	Kivo::Optional<Kivo::SharedPtr<Address > > _address;

	//@ name=values
	//@ order=3
	std::vector<Kivo::Nullable<int > > _values;

	//@ name=born
	//@ order=4
	Kivo::Drovik::SchemaDateTimeValue _born;

};


inline const Kivo::Optional<Kivo::SharedPtr<Address > >& Person::getAddress() const
{
	return _address;
}


inline Kivo::Optional<int > Person::getAge() const
{
	return _age;
}


inline const Kivo::Drovik::SchemaDateTimeValue& Person::getBorn() const
{
	return _born;
}


inline const std::string& Person::getName() const
{
	return _name;
}


inline const std::vector<Kivo::Nullable<int > >& Person::getValues() const
{
	return _values;
}


inline void Person::setAddress(const Kivo::Optional<Kivo::SharedPtr<Address > >& val)
{
	_address = val;
}


inline void Person::setAge(Kivo::Optional<int > val)
{
	_age = val;
}


inline void Person::setBorn(const Kivo::Drovik::SchemaDateTimeValue& val)
{
	_born = val;
}


inline void Person::setName(const std::string& val)
{
	_name = val;
}


inline void Person::setValues(const std::vector<Kivo::Nullable<int > >& val)
{
	_values = val;
}


} } // Sample::Types


// The following headers are required for template instantiation.
#include "Sample/Types/Address.h"


#endif // Sample_Types_Person_INCLUDED
