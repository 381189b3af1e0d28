// A small calculator service for the SOAP peer programs the tests build
// with soapcpp2: rpc/encoded, namespace urn:ixcalc. No protocol directive,
// so the client can speak SOAP 1.1 or 1.2 and the server answers in the
// version of each request.
//gsoap ns service name:      calc
//gsoap ns service style:     rpc
//gsoap ns service encoding:  encoded
//gsoap ns service namespace: urn:ixcalc
//gsoap ns service location:  http://127.0.0.1/calc
//gsoap ns schema namespace:  urn:ixcalc

//gsoap ns service method-action: add "urn:ixcalc#add"
int ns__add(int a, int b, int *result);

// Integer division; a zero divisor is answered with a Client/Sender fault.
//gsoap ns service method-action: div "urn:ixcalc#div"
int ns__div(int a, int b, int *result);
