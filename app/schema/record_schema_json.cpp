// Writes the JSON Schema (draft 2020-12) of the benchmark's record, every format from 1 to the
// current one, from the key table of record_schema.h: the schema is made from the same list of
// keys that the writer and the reader use, so that it cannot say anything else.
//
//   tb_record_schema [OUTPUT]      (standard output without OUTPUT)
#include "brellwin/tamrel_benchmark/record_schema.h"
#include "brellwin/tamrel_benchmark/tamrel_benchmark.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

struct SchemaKey {
    int id;
    int parent;
    const char* name;
    int type;
    int nullable;
    int format;
};

#define TB_SCHEMA_KEY(id, parent, name, type, nullable, format)                                    \
    {id, parent, name, type, nullable, format},
const SchemaKey KEYS[] = {TB_RECORD_KEY_LIST(TB_SCHEMA_KEY)};
#undef TB_SCHEMA_KEY

struct ListItem {
    int list;
    int type;
};

#define TB_SCHEMA_ITEM(id, type) {id, type},
const ListItem LIST_ITEMS[] = {TB_RECORD_LIST_ITEM_LIST(TB_SCHEMA_ITEM)};
#undef TB_SCHEMA_ITEM

// The JSON type of a plain value; a number may be null for one that was not finite.
Json schema_type(int type, bool nullable) {
    const char* name = "string";
    switch (type) {
        case TB_VALUE_NUMBER:
            name = "number";
            nullable = true;
            break;
        case TB_VALUE_COUNT:
            name = "integer";
            break;
        case TB_VALUE_BOOLEAN:
            name = "boolean";
            break;
        case TB_VALUE_OBJECT:
            name = "object";
            break;
        case TB_VALUE_LIST:
            name = "array";
            break;
        default:
            break;
    }
    return nullable ? Json::array({name, "null"}) : Json(name);
}

bool has_keys(int parent, int format) {
    for (const SchemaKey& key : KEYS) {
        if (key.parent == parent && key.format <= format) {
            return true;
        }
    }
    return false;
}

Json object_schema(int parent, int format);

// The elements of a list: objects of its own keys, or the plain values its line in
// TB_RECORD_LIST_ITEM_LIST names; anything for a list of plain values without a line.
Json list_items(int list, int format) {
    if (has_keys(list, format)) {
        return object_schema(list, format);
    }
    for (const ListItem& item : LIST_ITEMS) {
        if (item.list == list) {
            return Json{{"type", schema_type(item.type, false)}};
        }
    }
    return Json::object();
}

Json value_schema(const SchemaKey& key, int format) {
    Json schema = key.type == TB_VALUE_OBJECT ? object_schema(key.id, format) : Json::object();
    schema["type"] = schema_type(key.type, key.nullable == 1);
    if (key.type == TB_VALUE_LIST) {
        schema["items"] = list_items(key.id, format);
    }
    return schema;
}

// An object of a record of this format: every key that the format holds is written (but those
// written only where they apply), and no other.
Json object_schema(int parent, int format) {
    Json properties = Json::object();
    Json required = Json::array();
    for (const SchemaKey& key : KEYS) {
        if (key.parent != parent || key.format > format) {
            continue;
        }
        properties[key.name] = value_schema(key, format);
        // A key written only where it applies (a sweep's) is missing from other records.
        if (key.nullable != TB_KEY_WHERE_IT_APPLIES) {
            required.push_back(key.name);
        }
    }
    if (parent == TB_KEY_NONE) {
        properties[KEYS[TB_KEY_FORMAT].name] = Json{{"const", format}};
    }
    return Json{{"type", "object"},
                {"properties", properties},
                {"required", required},
                {"additionalProperties", false}};
}

std::string format_name(int format) {
    return "format_" + std::to_string(format);
}

Json record_schema() {
    const int newest = TB_JSON_FORMAT_VERSION;
    const char* format_key = KEYS[TB_KEY_FORMAT].name;
    Json choices = Json::array();
    Json definitions = Json::object();
    for (int format = 1; format <= newest; ++format) {
        choices.push_back(Json{{"if", {{"properties", {{format_key, {{"const", format}}}}}}},
                               {"then", {{"$ref", "#/$defs/" + format_name(format)}}}});
        definitions[format_name(format)] = object_schema(TB_KEY_NONE, format);
    }
    return Json{
        {"$schema", "https://json-schema.org/draft/2020-12/schema"},
        {"title", "Brellwin Tamrel Benchmark record"},
        {"description", "The JSON record that tamrel_benchmark writes (NAME.json), formats 1 to " +
                            std::to_string(newest) +
                            ". Each format holds the keys of the older ones, each with the same "
                            "meaning; doc/reports.md says what they mean."},
        {"$comment", "Made from the key table of brellwin/tamrel_benchmark/record_schema.h."},
        {"type", "object"},
        {"required", Json::array({format_key})},
        {"properties", {{format_key, {{"type", "integer"}, {"minimum", 1}, {"maximum", newest}}}}},
        {"allOf", choices},
        {"$defs", definitions}};
}

} // namespace

int main(int argc, char** argv) {
    const std::string text = record_schema().dump(2) + "\n";
    if (argc < 2) {
        std::cout << text;
        return std::cout.flush() ? 0 : 1;
    }
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        std::fprintf(stderr, "tb_record_schema: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
