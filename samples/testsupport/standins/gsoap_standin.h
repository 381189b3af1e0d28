// Stand-in SOAP services for the sample clients' tests: the VAT-number
// check (SOAP 1.1) and the temperature conversion (SOAP 1.2), document
// style with literal, qualified elements. Input of the stub generator.
// Not C++ for the formatter: the stub generator reads the //gsoap lines as written.
// clang-format off

//gsoap tax service name: standin
//gsoap tax service style: document
//gsoap tax service encoding: literal
//gsoap tax service namespace: urn:kivo:taxiddemo:types
//gsoap tax schema namespace: urn:kivo:taxiddemo:types
//gsoap tax schema form: qualified

//gsoap thermo service style: document
//gsoap thermo service encoding: literal
//gsoap thermo service namespace: urn:kivo:thermodemo:
//gsoap thermo schema namespace: urn:kivo:thermodemo:
//gsoap thermo schema form: qualified

struct tax__checkVatResponse
{
    std::string countryCode 1;
    std::string vatNumber 1;
    time_t requestDate 1;
    bool valid 1;
    std::string* name nullptr 1; // nillable: xsi:nil when null
    std::string* address nullptr 1;
};

int tax__checkVat(std::string countryCode, std::string vatNumber, struct tax__checkVatResponse& response);

struct thermo__ConvertTempResponse
{
    double* ConvertTempResult nullptr 1; // nillable: xsi:nil when null
};

int thermo__ConvertTemp(double Temperature, std::string FromUnit, std::string ToUnit,
                        struct thermo__ConvertTempResponse& response);
