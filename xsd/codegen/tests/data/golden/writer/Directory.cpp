// 
// Directory.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) Sample.
// All rights reserved.
// 


#include "Sample/Types/Directory.h"


namespace Sample {
namespace Types {


Directory::~Directory()
{
}


Kivo::Int64 Directory::count()
{
	Kivo::Int64 n = 0;
	return n;
}


} } // Sample::Types


