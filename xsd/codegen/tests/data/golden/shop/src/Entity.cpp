// 
// Entity.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#include "Shop/Common/Entity.h"
#include "kivo/datetimeformat.h"
#include "kivo/datetimeparser.h"


namespace Shop {
namespace Common {


Entity::Entity():
	_revision((((Kivo::UInt64)4294967295u) << 32) + 4294967295u),
	_created()
{
	int ltz_created(0);
	_created = Kivo::DateTimeParser::parse(Kivo::DateTimeFormat::ISO8601_FORMAT, "2001-01-01T00:00:00Z", ltz_created);
}


Entity::Entity(Kivo::Optional<Kivo::UInt64 > revision, const Kivo::DateTime& created):
	_revision(revision),
	_created(created)
{
}


Entity::~Entity()
{
}


} } // Shop::Common


