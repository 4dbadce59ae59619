// vehicle_json.cc - vehicle-file text for the engine tests
#include "tests/support/vehicle_json.h"

const char *const kProtocolNames[9] = {
    "J1850PWM",          "J1850VPW",
    "ISO9141",           "ISO14230 Fast Init",
    "ISO14230",          "500K ISO15765 11 Bit",
    "500K ISO15765 29 Bit", "250K ISO15765 11 Bit",
    "250K ISO15765 29 Bit",
};

// Joins the text without escaping, so the strings passed in must already be valid inside JSON. An
// empty `keyBytes` or `more` is left out together with its comma, which would otherwise break the
// object.
std::string EcuJson(const std::string &id, const std::string &keyBytes, const std::string &more) {
    std::string ecu = "{\"id\": \"" + id + "\"";
    if (!keyBytes.empty()) ecu += ", \"key_bytes\": \"" + keyBytes + "\"";
    ecu += ", \"pids\": {\"0C\": {\"off\": 0, \"running\": 750}, \"05\": 90}";
    if (!more.empty()) ecu += ", " + more;
    return ecu + "}";
}

// Gives a key with its array and no braces around them, the form EcuJson takes as `more`; an empty
// list gives "overrides": [].
std::string OverridesJson(const std::vector<std::string> &overrides) {
    std::string text = "\"overrides\": [";
    for (size_t i = 0; i < overrides.size(); i++) text += (i ? ", " : "") + overrides[i];
    return text + "]";
}

std::string VehicleJson(const std::string &protocol, const std::vector<std::string> &ecus, const std::string &more) {
    std::string vehicle = "{\"protocol\": \"" + protocol + "\", \"ecus\": [";
    // The comma goes before each element but the first, so one ECU gets none.
    for (size_t i = 0; i < ecus.size(); i++) vehicle += (i ? ", " : "") + ecus[i];
    vehicle += "]";
    if (!more.empty()) vehicle += ", " + more;
    return vehicle + "}";
}
