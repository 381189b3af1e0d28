#ifndef CLOCKSERVICEDEMO_TIMESERVER_H
#define CLOCKSERVICEDEMO_TIMESERVER_H

#include "kivo/util/serverapplication.h"

#include <string>
#include <vector>

// The time server: serves one time service object, "TheClock", over the
// binary TCP transport on port 7777 of every local address until it is
// asked to terminate, and prints the object's URI once it is served.
class TimeServer : public Kivo::Util::ServerApplication
{
public:
    TimeServer();
    ~TimeServer() override;

protected:
    void initialize(Kivo::Util::Application& self) override;
    void uninitialize() override;
    void defineOptions(Kivo::Util::OptionSet& options) override;
    int main(const std::vector<std::string>& args) override;

private:
    void handleHelp(const std::string& name, const std::string& value);
    void displayHelp();

    bool _helpRequested;
};

#endif
