// 
// Price.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#include "Shop/Model/Price.h"


namespace Shop {
namespace Model {


Price::Price():
	_value(),
	_currency("EUR")
{
}


Price::Price(Kivo::Optional<double > value, const Kivo::Optional<std::string >& currency):
	_value(value),
	_currency(currency)
{
}


Price::~Price()
{
}


} } // Shop::Model


