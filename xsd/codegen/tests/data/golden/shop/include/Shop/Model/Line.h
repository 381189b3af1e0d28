// 
// Line.h
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) the Kivo developers.
// 


#ifndef Shop_Model_Line_INCLUDED
#define Shop_Model_Line_INCLUDED


#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"
#include "kivo/types.h"
#include <string>


namespace Shop {
namespace Model {


//@ name=Line
//@ namespace="urn:kivo:shop"
//@ serialize
class Line
{
public:
	Line();

	Line(
		const std::string& article, 
		Kivo::UInt32 quantity);

	virtual ~Line();

	const std::string& getArticle() const;

	Kivo::UInt32 getQuantity() const;

	void setArticle(const std::string& val);

	void setQuantity(Kivo::UInt32 val);

private:
	//@ name=article
	//@ order=0
	std::string _article;

	//@ name=quantity
	//@ order=1
	Kivo::UInt32 _quantity;

};


inline const std::string& Line::getArticle() const
{
	return _article;
}


inline Kivo::UInt32 Line::getQuantity() const
{
	return _quantity;
}


inline void Line::setArticle(const std::string& val)
{
	_article = val;
}


inline void Line::setQuantity(Kivo::UInt32 val)
{
	_quantity = val;
}


} } // Shop::Model


#endif // Shop_Model_Line_INCLUDED
