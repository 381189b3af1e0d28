# kivo_find_gsoap()
#   Looks for the gSOAP stub generator and library that the tests' SOAP
#   peers are built with (./test.sh installs them): sets SOAPCPP2, WSDL2H
#   (the programs, or their NOTFOUND values) and GSOAPSSL_FOUND with the
#   imported target PkgConfig::GSOAPSSL of the gsoapssl++ flavour. A macro,
#   so that the imported target belongs to the calling directory.
macro(kivo_find_gsoap)
  find_program(SOAPCPP2 soapcpp2)
  find_program(WSDL2H wsdl2h)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(GSOAPSSL QUIET IMPORTED_TARGET gsoapssl++)
  endif()
endmacro()
