// 
// Customer.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#include "Shop/Model/Customer.h"


namespace Shop {
namespace Model {


Customer::Customer():
	_vip(false),
	_email(),
	_phone()
{
}


Customer::Customer(Kivo::Optional<Kivo::UInt64 > revision, const Kivo::Drovik::SchemaDateTimeValue& created, Kivo::Int64 id, const std::string& name, const Kivo::Optional<Kivo::Drovik::SchemaDateTimeValue >& born, Kivo::Optional<bool > vip, const Kivo::Optional<std::string >& email, const Kivo::Optional<std::string >& phone):
	Party(revision, created, id, name, born),
	_vip(vip),
	_email(email),
	_phone(phone)
{
}


Customer::~Customer()
{
}


} } // Shop::Model


