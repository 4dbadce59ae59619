// json_schema.h - a validator for the part of JSON Schema that kavel's schemas use
//
// Keywords: type (one or a list), enum, const, properties, required,
// additionalProperties (false or a schema), items, minimum, $ref to
// "#/$defs/NAME"; title, description, $schema and $id are notes. Any other
// keyword is reported as a problem of the schema, so that a schema never
// passes a value through a keyword this validator skips.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// "" when `value` satisfies `schema`; otherwise the first problem found, with
// the place in the value as a JSON pointer ("/steps/3/verdict: ...").
std::string SchemaProblem(const nlohmann::json &schema, const nlohmann::json &value);
