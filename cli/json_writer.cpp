/*
 * Builds a single-line JSON object by appending to one string. Each add writes a comma when
 * needed, then the quoted key and the value, and str wraps the body in braces. json_string escapes
 * the text of both keys and string values.
 */
#include "json_writer.h"

#include <cstdio>

namespace pexan::cli {

std::string json_string(const std::string& text) {
    std::string out = "\"";
    // Iterates as unsigned char so that bytes of 0x80 and above are copied through unchanged
    // instead of being taken for negative control codes.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void JsonObject::key(const std::string& k) {
    // An empty body means no member yet, so a comma goes before every key but the first; keys are
    // not checked for duplicates.
    if (!body_.empty()) body_ += ',';
    body_ += json_string(k) + ':';
}

JsonObject& JsonObject::add(const std::string& k, const std::string& value) {
    key(k);
    body_ += json_string(value);
    return *this;
}

JsonObject& JsonObject::add(const std::string& k, int64_t value) {
    key(k);
    body_ += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::add(const std::string& k, bool value) {
    key(k);
    body_ += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::add_null(const std::string& k) {
    key(k);
    body_ += "null";
    return *this;
}

JsonObject& JsonObject::add_raw(const std::string& k, const std::string& json) {
    key(k);
    // Inserted verbatim, so the caller must pass valid JSON.
    body_ += json;
    return *this;
}

}  // namespace pexan::cli
