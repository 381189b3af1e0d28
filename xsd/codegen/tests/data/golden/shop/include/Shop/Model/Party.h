// 
// Party.h
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#ifndef Shop_Model_Party_INCLUDED
#define Shop_Model_Party_INCLUDED


#include "Shop/Common/Entity.h"
#include "kivo/drovik/schematemporal.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"
#include "kivo/types.h"
#include <string>


namespace Shop {
namespace Model {


//@ name=Party
//@ namespace="urn:kivo:shop"
//@ serialize
class Party: public Shop::Common::Entity
{
public:
	Party();

	Party(
		Kivo::Optional<Kivo::UInt64 > revision, 
		const Kivo::Drovik::SchemaDateTimeValue& created, 
		Kivo::Int64 id, 
		const std::string& name, 
		const Kivo::Optional<Kivo::Drovik::SchemaDateTimeValue >& born);

	virtual ~Party();

	const Kivo::Optional<Kivo::Drovik::SchemaDateTimeValue >& getBorn() const;

	Kivo::Int64 getId() const;

	const std::string& getName() const;

	void setBorn(const Kivo::Optional<Kivo::Drovik::SchemaDateTimeValue >& val);

	void setId(Kivo::Int64 val);

	void setName(const std::string& val);

private:
	//@ name=id
	//@ namespace
	//@ order=0
	//@ type=attr
	Kivo::Int64 _id;

	//@ name=name
	//@ order=1
	std::string _name;

	//@ mandatory=false
	//@ name=born
	//@ order=2
	Kivo::Optional<Kivo::Drovik::SchemaDateTimeValue > _born;

};


inline const Kivo::Optional<Kivo::Drovik::SchemaDateTimeValue >& Party::getBorn() const
{
	return _born;
}


inline Kivo::Int64 Party::getId() const
{
	return _id;
}


inline const std::string& Party::getName() const
{
	return _name;
}


inline void Party::setBorn(const Kivo::Optional<Kivo::Drovik::SchemaDateTimeValue >& val)
{
	_born = val;
}


inline void Party::setId(Kivo::Int64 val)
{
	_id = val;
}


inline void Party::setName(const std::string& val)
{
	_name = val;
}


} } // Shop::Model


#endif // Shop_Model_Party_INCLUDED
