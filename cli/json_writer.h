// One JSON object on one line, for --json output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pexan::cli {

class JsonObject {
public:
    JsonObject& add(const std::string& key, const std::string& value);
    JsonObject& add(const std::string& key, const char* value) { return add(key, std::string(value)); }
    JsonObject& add(const std::string& key, int64_t value);
    JsonObject& add(const std::string& key, bool value);
    JsonObject& add_null(const std::string& key);
    // `json` is already JSON (an array or object).
    JsonObject& add_raw(const std::string& key, const std::string& json);

    std::string str() const { return "{" + body_ + "}"; }

private:
    void key(const std::string& k);
    std::string body_;
};

// A JSON string literal with its quotes.
std::string json_string(const std::string& text);

}  // namespace pexan::cli
