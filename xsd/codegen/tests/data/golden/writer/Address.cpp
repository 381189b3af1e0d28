// 
// Address.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) Sample.
// All rights reserved.
// 


#include "Sample/Types/Address.h"


namespace Sample {
namespace Types {


Address::Address():
	_street()
{
}


Address::~Address()
{
}


} } // Sample::Types


