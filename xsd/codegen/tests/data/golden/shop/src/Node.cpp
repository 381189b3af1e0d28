// 
// Node.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#include "Shop/Model/Node.h"


namespace Shop {
namespace Model {


Node::Node():
	_child(),
	_weight((((Kivo::Int64)1) << 32) + 0u)
{
}


Node::Node(Kivo::SharedPtr<Node > child, Kivo::Int64 weight):
	_child(child),
	_weight(weight)
{
}


Node::~Node()
{
}


} } // Shop::Model


