// The hand-written test service of the remote-object core, built into these
// tests as well so that calls can travel over SOAP.
#include "../../tests/testservice.cpp"
