# nlohmann_jsonConfigVersion.cmake - the version of the host's nlohmann-json headers
include(/usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake OPTIONAL RESULT_VARIABLE _kavel_json_version)
if(NOT _kavel_json_version)
  set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
