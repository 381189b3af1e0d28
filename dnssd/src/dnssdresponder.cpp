/*
 * Each responder holds one implementation, made by the static factory pointer's target in the
 * constructor and deleted in the destructor; the operations in between are plain forwards to it.
 * Handles, references and exceptions pass through unchanged, so their meaning is set by the
 * implementation. Replacing the factory affects only responders constructed afterwards.
 */
#include "kivo/dnssd/dnssdresponder.h"

#include "kivo/dnssd/dnssdresponderimpl.h"
#include "kivo/dnssd/dnssdresponderimplfactory.h"
#include "kivo/exception.h"

namespace Kivo
{
namespace DNSSD
{

DNSSDResponderImplFactory* DNSSDResponder::_pImplFactory = nullptr;

DNSSDResponder::DNSSDResponder() : _pImpl(nullptr)
{
    if (!_pImplFactory)
        throw Kivo::IllegalStateException("No DNSResponderImplFactory available.", 0);
    // The owner is handed over while still under construction: its events exist already, but
    // _pImpl stays null until this returns, so a factory must not call the owner's operations from
    // here.
    _pImpl = _pImplFactory->createResponderImpl(*this);
}

DNSSDResponder::~DNSSDResponder()
{
    delete _pImpl;
}

DNSSDBrowser& DNSSDResponder::browser()
{
    return _pImpl->browser();
}

ServiceHandle DNSSDResponder::registerService(const Service& service, int options)
{
    return _pImpl->registerService(service, options);
}

void DNSSDResponder::unregisterService(ServiceHandle& serviceHandle)
{
    _pImpl->unregisterService(serviceHandle);
}

RecordHandle DNSSDResponder::addRecord(ServiceHandle serviceHandle, const Record& record)
{
    return _pImpl->addRecord(serviceHandle, record);
}

void DNSSDResponder::updateRecord(ServiceHandle serviceHandle, RecordHandle recordHandle,
                                  const Record& record)
{
    _pImpl->updateRecord(serviceHandle, recordHandle, record);
}

void DNSSDResponder::removeRecord(ServiceHandle serviceHandle, RecordHandle& recordHandle)
{
    _pImpl->removeRecord(serviceHandle, recordHandle);
}

void DNSSDResponder::start()
{
    _pImpl->start();
}

void DNSSDResponder::stop()
{
    _pImpl->stop();
}

void DNSSDResponder::registerImplFactory(DNSSDResponderImplFactory& factory)
{
    _pImplFactory = &factory;
}

void DNSSDResponder::unregisterImplFactory()
{
    _pImplFactory = nullptr;
}

} // namespace DNSSD
} // namespace Kivo
