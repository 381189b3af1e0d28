// 
// Employee.h
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) Sample.
// All rights reserved.
// 


#ifndef Sample_Types_Employee_INCLUDED
#define Sample_Types_Employee_INCLUDED


#include "Sample/Types/Person.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"


namespace Sample {
namespace Types {


class Employee: public Person
{
public:
	Employee();

	Employee(
		const std::string& name, 
		double salary);

	virtual ~Employee();

	double getSalary() const;

	void setSalary(double val);

private:
	//@ name=salary
	//@ order=0
	double _salary;

};


inline double Employee::getSalary() const
{
	return _salary;
}


inline void Employee::setSalary(double val)
{
	_salary = val;
}


} } // Sample::Types


#endif // Sample_Types_Employee_INCLUDED
