// 
// Person.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) Sample.
// All rights reserved.
// 


#include "Sample/Types/Person.h"
#include "kivo/datetimeformat.h"
#include "kivo/datetimeparser.h"


namespace Sample {
namespace Types {


Person::Person():
	_name("nobody"),
	_age(),
	_address(),
	_values(),
	_born(Kivo::Drovik::SchemaDateTimeValue("1970-01-01T00:00:00Z"))
{
}


Person::~Person()
{
}


} } // Sample::Types


