// 
// SingleLine.h
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#ifndef Shop_Model_SingleLine_INCLUDED
#define Shop_Model_SingleLine_INCLUDED


#include "Shop/Model/Line.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"


namespace Shop {
namespace Model {


//@ name=SingleLine
//@ namespace="urn:kivo:shop"
//@ serialize
class SingleLine: public Line
{
public:
	SingleLine();

	SingleLine(
		const std::string& article, 
		Kivo::UInt32 quantity);

	virtual ~SingleLine();

};


} } // Shop::Model


#endif // Shop_Model_SingleLine_INCLUDED
