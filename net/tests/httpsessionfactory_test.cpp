#include "kivo/net/httpclientsession.h"
#include "kivo/net/httpsessionfactory.h"
#include "kivo/net/httpsessioninstantiator.h"
#include "kivo/uri.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Kivo;
using namespace Kivo::Net;

TEST(HTTPSessionFactoryTest, RegistrationsAreCounted)
{
    HTTPSessionFactory factory;
    EXPECT_FALSE(factory.supportsProtocol("http"));
    factory.registerProtocol("http", new HTTPSessionInstantiator);
    factory.registerProtocol("http", new HTTPSessionInstantiator);
    factory.unregisterProtocol("http");
    EXPECT_TRUE(factory.supportsProtocol("http"));
    factory.unregisterProtocol("http");
    EXPECT_FALSE(factory.supportsProtocol("http"));
    try
    {
        factory.unregisterProtocol("http");
        FAIL() << "no exception";
    }
    catch (const NotFoundException& exc)
    {
        EXPECT_EQ(exc.message(), "No HTTPSessionInstantiator registered for: http");
    }
    EXPECT_THROW(factory.registerProtocol("http", nullptr), AssertionViolationException);
}

TEST(HTTPSessionFactoryTest, CreatesSessionsWithTheProxySettings)
{
    HTTPSessionFactory factory("proxy.example", 3128);
    factory.registerProtocol("http", new HTTPSessionInstantiator);
    factory.setProxyCredentials("user", "secret");

    std::unique_ptr<HTTPClientSession> pSession(factory.createClientSession(URI("http://host.example/x")));
    EXPECT_EQ(pSession->getHost(), "host.example");
    EXPECT_EQ(pSession->getPort(), 80);
    EXPECT_EQ(pSession->getProxyHost(), "proxy.example");
    EXPECT_EQ(pSession->getProxyPort(), 3128);
    EXPECT_EQ(pSession->getProxyUsername(), "user");
    EXPECT_EQ(pSession->getProxyPassword(), "secret");

    factory.setProxy("", 0);
    pSession.reset(factory.createClientSession(URI("http://host.example:8080/")));
    EXPECT_EQ(pSession->getPort(), 8080);
    EXPECT_EQ(pSession->getProxyHost(), "");
}

TEST(HTTPSessionFactoryTest, RefusesURIsItCannotServe)
{
    HTTPSessionFactory factory;
    factory.registerProtocol("http", new HTTPSessionInstantiator);
    struct Case
    {
        const char* uri;
        const char* message;
    };
    const Case cases[] = {
        {"/relative/path", "Relative URIs are not supported by HTTPSessionFactory."},
        {"ftp://host.example/", "ftp"},
    };
    for (const Case& c : cases)
    {
        try
        {
            delete factory.createClientSession(URI(c.uri));
            ADD_FAILURE() << c.uri;
        }
        catch (const UnknownURISchemeException& exc)
        {
            EXPECT_EQ(exc.message(), c.message);
        }
    }
}

TEST(HTTPSessionFactoryTest, DefaultFactoryInstantiator)
{
    HTTPSessionInstantiator::registerInstantiator();
    EXPECT_TRUE(HTTPSessionFactory::defaultFactory().supportsProtocol("http"));
    HTTPSessionInstantiator::unregisterInstantiator();
    EXPECT_FALSE(HTTPSessionFactory::defaultFactory().supportsProtocol("http"));
}
