// 
// Line.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#include "Shop/Model/Line.h"


namespace Shop {
namespace Model {


Line::Line():
	_article(),
	_quantity(1)
{
}


Line::Line(const std::string& article, Kivo::UInt32 quantity):
	_article(article),
	_quantity(quantity)
{
}


Line::~Line()
{
}


} } // Shop::Model


