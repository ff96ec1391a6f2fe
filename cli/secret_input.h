// Secrets (a PSC, a DES key) for a command. They come from a file, an
// environment variable, a prompt without echo, or - visible to every user
// in the process list, so with a warning - the command line. They are
// never printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pexan::cli {

// What the user gave for one secret.
struct SecretOptions {
    std::string file;  // --psc-file FILE
    std::string text;  // --psc HEX
    bool ask = false;  // --ask-psc
};

// What the secret is.
struct SecretKind {
    std::string what;         // "PSC", "new PSC", "DES key"
    std::string env;          // environment variable, e.g. PEXAN_PSC
    std::string text_option;  // e.g. --psc
    std::size_t bytes;        // length in bytes (two hex digits each)
};

class Secret {
public:
    explicit Secret(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    ~Secret();
    Secret(Secret&& other) noexcept;
    Secret& operator=(Secret&& other) noexcept;
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // The bytes as capital hex digits; the caller wipes the copy.
    std::string hex() const;

private:
    std::vector<uint8_t> bytes_;
};

// Overwrites a copy of a secret before it is freed.
void wipe(std::string& text);
void wipe(std::vector<uint8_t>& bytes);

// Looks for the secret in the file, the command line, the environment, in
// that order; when none is given, prompts (twice when `confirm`) if
// `options.ask` or `prompt_when_missing`, provided standard input is a
// terminal. Returns nullopt only when nothing was given and no prompt was
// wanted. Throws UsageError for text that is not the right number of hex
// digits, without echoing it.
std::optional<Secret> get_secret(const SecretOptions& options, const SecretKind& kind, bool prompt_when_missing,
                                 bool confirm = false);

// As get_secret(), throwing UsageError when nothing was given at all.
Secret require_secret(const SecretOptions& options, const SecretKind& kind, bool confirm = false);

}  // namespace pexan::cli
