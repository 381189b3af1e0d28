// 
// Order.h
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#ifndef Shop_Model_Order_INCLUDED
#define Shop_Model_Order_INCLUDED


#include "Shop/Model/Customer.h"
#include "Shop/Model/Line.h"
#include "Shop/Model/Node.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"
#include "kivo/xsd/types/xsdvector.h"
#include <string>
#include <vector>


namespace Shop {
namespace Model {
// A forward declaration is enough here because Order names Price only as the argument of a
// SharedPtr, never as a direct member.
class Price;
} } 


namespace Shop {
namespace Model {


//@ name="#Order"
//@ namespace="urn:kivo:shop"
//@ serialize
class Order
{
public:
	// The default customer is not blank: its own constructors set name to "anonymous", vip to
	// false and created to 2001-01-01T00:00:00Z. The line list starts empty.
	Order();

	// Parameters follow the order=0 to order=6 sequence of the members, which is also the order in
	// which they are initialised.
	Order(
		const Customer& customer, 
		const std::vector<Line >& line, 
		const Kivo::Optional<Kivo::SharedPtr<Price > >& total, 
		const Kivo::Optional<std::string >& colour, 
		const Kivo::XSD::Types::XSDVector<int>& sizes, 
		const Kivo::Optional<Node >& next, 
		const std::string& note);

	virtual ~Order();

	const Kivo::Optional<std::string >& getColour() const;

	const Customer& getCustomer() const;

	const std::vector<Line >& getLine() const;

	// Chosen by overload resolution on a non-const Order, even for plain reads. Changes made
	// through the reference alter the order directly, without setLine(). Elements are stored as
	// Line by value, so adding a SingleLine keeps only its Line part.
	std::vector<Line >& getLine();

	const Kivo::Optional<Node >& getNext() const;

	const std::string& getNote() const;

	const Kivo::XSD::Types::XSDVector<int>& getSizes() const;

	Kivo::XSD::Types::XSDVector<int>& getSizes();

	// There are two levels of absence, matching mandatory=false and nillable=true on the member:
	// the Optional may be unset, or it may be set and hold a null pointer. Check both before using
	// the Price.
	const Kivo::Optional<Kivo::SharedPtr<Price > >& getTotal() const;

	void setColour(const Kivo::Optional<std::string >& val);

	// The customer is held by value, so passing an object of a class derived from Customer stores
	// only the Customer part.
	void setCustomer(const Customer& val);

	// Replaces the whole list, so element references and iterators taken earlier from getLine()
	// may no longer be valid, while a reference to the vector itself still is.
	void setLine(const std::vector<Line >& val);

	void setNext(const Kivo::Optional<Node >& val);

	void setNote(const std::string& val);

	void setSizes(const Kivo::XSD::Types::XSDVector<int>& val);

	void setTotal(const Kivo::Optional<Kivo::SharedPtr<Price > >& val);

private:
	//@ name=customer
	//@ order=0
	Customer _customer;

	//@ name=line
	//@ order=1
	std::vector<Line > _line;

	//@ mandatory=false
	//@ name=total
	//@ nillable=true
	//@ order=2
	Kivo::Optional<Kivo::SharedPtr<Price > > _total;

	//@ mandatory=false
	//@ name=colour
	//@ order=3
	Kivo::Optional<std::string > _colour;

	//@ name=sizes
	//@ order=4
	Kivo::XSD::Types::XSDVector<int> _sizes;

	//@ mandatory=false
	//@ name=next
	//@ order=5
	Kivo::Optional<Node > _next;

	//@ name=note
	//@ order=6
	std::string _note;

};


inline const Kivo::Optional<std::string >& Order::getColour() const
{
	return _colour;
}


inline const Customer& Order::getCustomer() const
{
	return _customer;
}


inline const std::vector<Line >& Order::getLine() const
{
	return _line;
}


inline std::vector<Line >& Order::getLine()
{
	return _line;
}


inline const Kivo::Optional<Node >& Order::getNext() const
{
	return _next;
}


inline const std::string& Order::getNote() const
{
	return _note;
}


inline const Kivo::XSD::Types::XSDVector<int>& Order::getSizes() const
{
	return _sizes;
}


inline Kivo::XSD::Types::XSDVector<int>& Order::getSizes()
{
	return _sizes;
}


inline const Kivo::Optional<Kivo::SharedPtr<Price > >& Order::getTotal() const
{
	return _total;
}


inline void Order::setColour(const Kivo::Optional<std::string >& val)
{
	_colour = val;
}


inline void Order::setCustomer(const Customer& val)
{
	_customer = val;
}


inline void Order::setLine(const std::vector<Line >& val)
{
	_line = val;
}


inline void Order::setNext(const Kivo::Optional<Node >& val)
{
	_next = val;
}


inline void Order::setNote(const std::string& val)
{
	_note = val;
}


inline void Order::setSizes(const Kivo::XSD::Types::XSDVector<int>& val)
{
	_sizes = val;
}


inline void Order::setTotal(const Kivo::Optional<Kivo::SharedPtr<Price > >& val)
{
	_total = val;
}


} } // Shop::Model


// The following headers are required for template instantiation.
#include "Shop/Model/Price.h"


#endif // Shop_Model_Order_INCLUDED
