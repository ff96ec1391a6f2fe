// DES encryption and decryption of files or hex text, with a key that is
// never shown.
#include <algorithm>

#include "byte_files.h"
#include "commands.h"
#include "failures.h"
#include "hex_text.h"
#include "pexan.h"

namespace pexan::cli {

namespace {

// DES works on 8-byte blocks, and 8 is also the key length passed as kKey's byte count.
constexpr std::size_t kBlock = 8;
// The library takes at most 65535 bytes a call; whole blocks keep the
// zero padding at the very end.
constexpr std::size_t kPiece = 65535 / kBlock * kBlock;
// The largest input file accepted is 64 << 20 bytes, which is 64 MiB.
constexpr std::size_t kLargestInput = 64u << 20;

// Empty strings mean the option was not given; input() relies on that to require exactly one of
// --hex and --in.
struct DesOptions {
    SecretOptions key;
    std::string hex;
    std::string in;
    std::string output;
};

const SecretKind kKey{"DES key", "PEXAN_DES_KEY", "--key", kBlock};

std::vector<uint8_t> input(const DesOptions& options) {
    // The equality test catches both mistakes at once: neither source given, or both given.
    if (options.hex.empty() == options.in.empty()) throw UsageError("give the data with --hex TEXT or --in FILE");
    if (!options.in.empty()) return read_file(options.in, kLargestInput);
    auto bytes = parse_hex(options.hex);
    if (!bytes) throw UsageError("--hex wants pairs of hex digits");
    return *bytes;
}

void run(const DesOptions& options, bool encrypting) {
    std::vector<uint8_t> data = input(options);
    // All checks on the data come before require_secret, so bad input fails without a key being
    // asked for.
    if (data.empty()) throw UsageError("there is no data");
    if (!encrypting && data.size() % kBlock != 0)
        throw Failure("decrypting failed: the data is " + std::to_string(data.size()) +
                      " bytes, not whole 8-byte blocks, so it is not DES output");
    const Secret key = require_secret(options.key, kKey);
    // The output is rounded up to whole blocks, so 13 input bytes give 16 output bytes.
    std::vector<uint8_t> out((data.size() + kBlock - 1) / kBlock * kBlock);
    // Each piece is kPiece (65528) bytes, a multiple of 8, so only the final piece can end in a
    // partial block, and every piece length fits the uint16_t cast.
    for (std::size_t at = 0; at < data.size(); at += kPiece) {
        const auto length = static_cast<uint16_t>(std::min(kPiece, data.size() - at));
        if (encrypting) encrypt(key.bytes().data(), data.data() + at, length, out.data() + at);
        else decrypt(key.bytes().data(), data.data() + at, length, out.data() + at);
    }
    if (!options.output.empty()) write_file(options.output, out);
    else print_line(to_hex(out));
}

void add(CLI::App* des, Context& context, const char* name, const char* help, bool encrypting) {
    auto* command = des->add_subcommand(name, help);
    // The options live in a shared_ptr so they outlive add() and stay reachable from the action
    // lambda, which copies the pointer.
    auto o = std::make_shared<DesOptions>();
    command->add_option("--key-file", o->key.file, "Read the key (16 hex digits, first line) from this file")->type_name("FILE");
    command->add_option("--key", o->key.text, "The key as 16 hex digits (visible to other users in the process list)")
        ->type_name("HEX");
    command->add_flag("--ask-key", o->key.ask, "Ask for the key on the terminal, without echo");
    command->add_option("--hex", o->hex, "The data as hex digits")->type_name("HEX");
    command->add_option("--in", o->in, "Read the data from this file ('-': standard input)")->type_name("FILE");
    command->add_option("--output,-o", o->output, "Write the raw result to this file; default: hex on standard output")
        ->type_name("FILE");
    command->footer(std::string("The key may also come from PEXAN_DES_KEY; without one it is asked for on the terminal.\n\nExample:\n  ") +
                    (encrypting ? "pexan des encrypt --key-file des.key --in data.bin -o data.des"
                                : "pexan des decrypt --key-file des.key --hex 85E813540F0AB405"));
    on_run(command, context, [o, encrypting] { run(*o, encrypting); });
}

}  // namespace

void add_des_commands(CLI::App& app, Context& context) {
    // require_subcommand(1) makes des on its own an error, without encrypt or decrypt.
    auto* des = app.add_subcommand("des", "Single DES (ECB) with a key from PEXAN_DES_KEY, a file or a prompt");
    des->require_subcommand(1);
    add(des, context, "encrypt", "Encrypt; a last partial block is padded with zero bytes", true);
    add(des, context, "decrypt", "Decrypt whole 8-byte blocks", false);
}

}  // namespace pexan::cli
