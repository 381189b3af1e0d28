// 
// Node.h
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#ifndef Shop_Model_Node_INCLUDED
#define Shop_Model_Node_INCLUDED


#include "Shop/Model/Node.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"
#include "kivo/types.h"


namespace Shop {
namespace Model {


//@ name=NodeType
//@ namespace="urn:kivo:shop"
//@ serialize
class Node
{
public:
	Node();

	Node(
		Kivo::SharedPtr<Node > child, 
		Kivo::Int64 weight);

	virtual ~Node();

	const Kivo::SharedPtr<Node >& getChild() const;

	Kivo::Int64 getWeight() const;

	void setChild(const Kivo::SharedPtr<Node >& val);

	void setWeight(Kivo::Int64 val);

private:
	//@ mandatory=false
	//@ name=child
	//@ order=0
	Kivo::SharedPtr<Node > _child;

	//@ name=weight
	//@ order=1
	Kivo::Int64 _weight;

};


inline const Kivo::SharedPtr<Node >& Node::getChild() const
{
	return _child;
}


inline Kivo::Int64 Node::getWeight() const
{
	return _weight;
}


inline void Node::setChild(const Kivo::SharedPtr<Node >& val)
{
	_child = val;
}


inline void Node::setWeight(Kivo::Int64 val)
{
	_weight = val;
}


} } // Shop::Model


#endif // Shop_Model_Node_INCLUDED
