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
	_born()
{
	int ltz_born(0);
	_born = Kivo::DateTimeParser::parse(Kivo::DateTimeFormat::ISO8601_FORMAT, "1970-01-01T00:00:00Z", ltz_born);
}


Person::~Person()
{
}


} } // Sample::Types


