// 
// Directory.h
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) Sample.
// All rights reserved.
// 


#ifndef Sample_Types_Directory_INCLUDED
#define Sample_Types_Directory_INCLUDED


#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"
#include "kivo/types.h"
#include <string>


namespace Sample {
namespace Types {
class Person;
} } 


namespace Sample {
namespace Types {


//@ name="Directory Service"
//@ namespace="urn:sample:types"
//@ remote
class Directory
{
public:
	virtual ~Directory();


protected:
	static Kivo::Int64 count();


public:
	//@ action=""
	//@ name=Lookup
	//@ replyName=LookupResponse
	//@ $key={direction=in, name=key}
	//@ $result={direction=out, name=result}
	virtual void lookup(
		const std::string& key, 
		Kivo::SharedPtr<Person >& result) = 0;

	//@ oneway=true
	virtual void notify() = 0;
};


} } // Sample::Types


#endif // Sample_Types_Directory_INCLUDED
