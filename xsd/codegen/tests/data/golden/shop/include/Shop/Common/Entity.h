// 
// Entity.h
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#ifndef Shop_Common_Entity_INCLUDED
#define Shop_Common_Entity_INCLUDED


#include "kivo/drovik/schematemporal.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"
#include "kivo/types.h"


namespace Shop {
namespace Common {


//@ name=Entity
//@ namespace="urn:kivo:shop:common"
//@ serialize
class Entity
{
public:
	Entity();

	Entity(
		Kivo::Optional<Kivo::UInt64 > revision, 
		const Kivo::Drovik::SchemaDateTimeValue& created);

	virtual ~Entity();

	const Kivo::Drovik::SchemaDateTimeValue& getCreated() const;

	Kivo::Optional<Kivo::UInt64 > getRevision() const;

	void setCreated(const Kivo::Drovik::SchemaDateTimeValue& val);

	void setRevision(Kivo::Optional<Kivo::UInt64 > val);

private:
	//@ mandatory=false
	//@ name=revision
	//@ namespace
	//@ order=0
	//@ type=attr
	Kivo::Optional<Kivo::UInt64 > _revision;

	//@ name=created
	//@ order=1
	Kivo::Drovik::SchemaDateTimeValue _created;

};


inline const Kivo::Drovik::SchemaDateTimeValue& Entity::getCreated() const
{
	return _created;
}


inline Kivo::Optional<Kivo::UInt64 > Entity::getRevision() const
{
	return _revision;
}


inline void Entity::setCreated(const Kivo::Drovik::SchemaDateTimeValue& val)
{
	_created = val;
}


inline void Entity::setRevision(Kivo::Optional<Kivo::UInt64 > val)
{
	_revision = val;
}


} } // Shop::Common


#endif // Shop_Common_Entity_INCLUDED
