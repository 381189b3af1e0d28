// 
// Sizes.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#include "Shop/Model/Sizes.h"


namespace Shop {
namespace Model {


Sizes::Sizes()
{
}


Sizes::~Sizes()
{
}


} } // Shop::Model


