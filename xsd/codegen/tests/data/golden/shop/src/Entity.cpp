// 
// Entity.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#include "Shop/Common/Entity.h"


namespace Shop {
namespace Common {


Entity::Entity():
	_revision((((Kivo::UInt64)4294967295u) << 32) + 4294967295u),
	_created(Kivo::Drovik::SchemaDateTimeValue("2001-01-01T00:00:00Z"))
{
}


Entity::Entity(Kivo::Optional<Kivo::UInt64 > revision, const Kivo::Drovik::SchemaDateTimeValue& created):
	_revision(revision),
	_created(created)
{
}


Entity::~Entity()
{
}


} } // Shop::Common


