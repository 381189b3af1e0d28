// 
// Employee.cpp
// 
// This file has been generated.
// Warning: All changes to this will be lost when the file is re-generated.
// 
// Copyright (c) Sample.
// All rights reserved.
// 


#include "Sample/Types/Employee.h"


namespace Sample {
namespace Types {


Employee::Employee():
	_salary()
{
}


Employee::Employee(const std::string& name, double salary):
	Person(),
	_salary(salary)
{
	setName(name);
}


Employee::~Employee()
{
}


} } // Sample::Types


