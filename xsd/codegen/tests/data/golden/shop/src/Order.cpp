// 
// Order.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#include "Shop/Model/Order.h"


namespace Shop {
namespace Model {


Order::Order():
	_customer(),
	_line(),
	_total(),
	_colour(),
	_sizes(),
	_next(),
	_note()
{
}


Order::Order(const Customer& customer, const std::vector<Line >& line, const Kivo::Optional<Kivo::SharedPtr<Price > >& total, const Kivo::Optional<std::string >& colour, const Kivo::XSD::Types::XSDVector<int>& sizes, const Kivo::Optional<Node >& next, const std::string& note):
	_customer(customer),
	_line(line),
	_total(total),
	_colour(colour),
	_sizes(sizes),
	_next(next),
	_note(note)
{
}


Order::~Order()
{
}


} } // Shop::Model


