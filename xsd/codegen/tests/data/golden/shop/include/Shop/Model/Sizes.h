// 
// Sizes.h
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#ifndef Shop_Model_Sizes_INCLUDED
#define Shop_Model_Sizes_INCLUDED


#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"
#include "kivo/xsd/types/xsdvector.h"


namespace Shop {
namespace Model {


//@ name=Sizes
//@ namespace="urn:kivo:shop"
//@ serialize
class Sizes: public Kivo::XSD::Types::XSDVector<int>
{
public:
	Sizes();

	virtual ~Sizes();

};


} } // Shop::Model


#endif // Shop_Model_Sizes_INCLUDED
