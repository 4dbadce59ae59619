// json_schema.cc - a validator for the part of JSON Schema that kavel's schemas use
#include "tests/support/json_schema.h"

#include <set>

namespace {

using nlohmann::json;

bool HasType(const json &v, const std::string &type) {
    if (type == "null") return v.is_null();
    if (type == "boolean") return v.is_boolean();
    if (type == "object") return v.is_object();
    if (type == "array") return v.is_array();
    if (type == "string") return v.is_string();
    if (type == "integer") return v.is_number_integer();
    if (type == "number") return v.is_number();
    return false;
}

std::string Check(const json &root, const json &schema, const json &v, const std::string &at, int depth) {
    if (depth > 64) return at + ": the schema's references nest too deeply";
    if (!schema.is_object()) return at + ": the schema is not an object";
    static const std::set<std::string> kKnown = {"type", "enum", "const", "properties", "required",
                                                 "additionalProperties", "items", "minimum", "$ref",
                                                 "title", "description", "$schema", "$id", "$defs"};
    for (const auto &[key, _] : schema.items())
        if (!kKnown.count(key)) return at + ": the validator does not know the keyword " + key;
    if (schema.contains("$ref")) {
        const std::string ref = schema["$ref"];
        const std::string prefix = "#/$defs/";
        if (ref.rfind(prefix, 0) != 0 || !root.contains("$defs") || !root["$defs"].contains(ref.substr(prefix.size())))
            return at + ": unknown reference " + ref;
        std::string p = Check(root, root["$defs"][ref.substr(prefix.size())], v, at, depth + 1);
        if (!p.empty()) return p;
    }
    if (schema.contains("type")) {
        const json &t = schema["type"];
        bool ok = false;
        if (t.is_string()) ok = HasType(v, t);
        for (const json &each : t.is_array() ? t : json::array()) ok = ok || HasType(v, each);
        if (!ok) return at + ": " + v.dump() + " is not of type " + t.dump();
    }
    if (schema.contains("const") && schema["const"] != v) return at + ": " + v.dump() + " is not " + schema["const"].dump();
    if (schema.contains("enum")) {
        bool found = false;
        for (const json &e : schema["enum"]) found = found || e == v;
        if (!found) return at + ": " + v.dump() + " is not one of " + schema["enum"].dump();
    }
    if (schema.contains("minimum") && v.is_number() && v.get<double>() < schema["minimum"].get<double>())
        return at + ": " + v.dump() + " is below the minimum " + schema["minimum"].dump();
    if (v.is_object()) {
        for (const json &name : schema.value("required", json::array()))
            if (!v.contains(name.get<std::string>())) return at + ": lacks the required " + name.get<std::string>();
        const json properties = schema.value("properties", json::object());
        for (const auto &[key, value] : v.items()) {
            if (properties.contains(key)) {
                std::string p = Check(root, properties[key], value, at + "/" + key, depth + 1);
                if (!p.empty()) return p;
            } else if (schema.contains("additionalProperties")) {
                const json &extra = schema["additionalProperties"];
                if (extra.is_boolean() && !extra.get<bool>()) return at + ": the property " + key + " is not allowed";
                if (extra.is_object()) {
                    std::string p = Check(root, extra, value, at + "/" + key, depth + 1);
                    if (!p.empty()) return p;
                }
            }
        }
    }
    if (v.is_array() && schema.contains("items"))
        for (size_t i = 0; i < v.size(); i++) {
            std::string p = Check(root, schema["items"], v[i], at + "/" + std::to_string(i), depth + 1);
            if (!p.empty()) return p;
        }
    return "";
}

}  // namespace

std::string SchemaProblem(const json &schema, const json &value) {
    std::string p = Check(schema, schema, value, "", 0);
    return p;
}
