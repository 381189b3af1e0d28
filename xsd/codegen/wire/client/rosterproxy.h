#ifndef KIVO_ROSTERPROXY_H
#define KIVO_ROSTERPROXY_H

#include "roster/Roster.h"

#include "kivo/drovik/proxy.h"

namespace RosterClient
{

// The client side of the roster service, written from the annotations of
// the interface the schema compiler generates from roster.wsdl, the way the
// sample clients write theirs: one SOAP request per call in the service's
// namespace; the parameters travel in no namespace (their annotation gives
// namespace with no value), the date and the time as the text their value
// types hold, the optional nickname only when it is specified, the
// scores as repeated elements. The wire test checks that the generated
// header says so.
class RosterProxy : public Roster::Roster, public Kivo::Drovik::Proxy
{
public:
    explicit RosterProxy(const std::string& objectId);

    // "Roster".
    const std::string& drovik__typeId() const override;

    void register_(const std::string& name, const Kivo::Drovik::SchemaDateValue& born,
                   const Kivo::Drovik::SchemaTimeValue& arrives, const Kivo::Optional<std::string>& nickname,
                   std::vector<int> score, std::string& name2, Kivo::Drovik::SchemaDateValue& born2,
                   Kivo::Drovik::SchemaTimeValue& arrives2, Kivo::Optional<std::string>& nickname2,
                   std::vector<int>& score2) override;

protected:
    ~RosterProxy() override;
};

} // namespace RosterClient

#endif
