// 
// SingleLine.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#include "Shop/Model/SingleLine.h"


namespace Shop {
namespace Model {


SingleLine::SingleLine()
{
}


SingleLine::SingleLine(const std::string& article, Kivo::UInt32 quantity):
	Line(article, quantity)
{
}


SingleLine::~SingleLine()
{
}


} } // Shop::Model


