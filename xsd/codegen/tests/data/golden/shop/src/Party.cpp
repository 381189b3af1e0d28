// 
// Party.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#include "Shop/Model/Party.h"


namespace Shop {
namespace Model {


Party::Party():
	_id(),
	_name("anonymous"),
	_born()
{
}


Party::Party(Kivo::Optional<Kivo::UInt64 > revision, const Kivo::Drovik::SchemaDateTimeValue& created, Kivo::Int64 id, const std::string& name, const Kivo::Optional<Kivo::Drovik::SchemaDateTimeValue >& born):
	Shop::Common::Entity(revision, created),
	_id(id),
	_name(name),
	_born(born)
{
}


Party::~Party()
{
}


} } // Shop::Model


