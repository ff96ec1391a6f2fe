/*
 * Builds the fault matrix's table: one row per export that talks to the reader, naming its card,
 * the exchange that gets the fault, how that exchange's answer is taken, and how a failure folds
 * into the export's return value. Rows start from row() and pass through small helpers that each
 * take the row by value, set a few fields and hand it back. The innermost call runs first, so
 * fixed() always sets the fold before the outer helpers add input or the PSC flag. export_rows()
 * builds the table once. layer_result() turns an injected effect into the layer's code using the
 * row's Reply, expected_result() folds that code per Fold and link, and after_failure_ms() adds
 * the time of check_baud's further tries.
 */
#include "export_table.h"

#include <cstring>

#include "byte_pattern.h"
#include "pexan.h"

namespace pexan::reliability {

namespace {

constexpr const char* kSle4442 = "sle4442";
constexpr const char* kSle4428 = "sle4428";
constexpr const char* kAt45 = "at45d041";
constexpr Reply kDiscard{252, 0, Need::Any};
// Bytes per chunk of a chunked read, and also the default answer size of the faulted chunk.
constexpr std::size_t kReadChunk = 48;

using test::pattern;

// Copies the terminating NUL as well, so text("ffffff") is 7 bytes.
std::vector<uint8_t> text(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s) + 1); }

// Only name, card and call are set; the fault stays on exchange 0, the reply keeps 252 bytes of
// room with need Any, and the fold is PassThrough.
ExportRow row(std::string name, std::string card, std::function<int32_t(Io&)> call) {
    ExportRow r;
    r.name = std::move(name);
    r.card = std::move(card);
    r.call = std::move(call);
    return r;
}

// Any nonzero layer result becomes `code`. The helpers below apply this before with_input() and
// needs_psc(), so those fields are kept.
ExportRow fixed(ExportRow r, int16_t code) {
    r.fold = Fold::Fixed;
    r.code = code;
    return r;
}

// A read of `size` bytes in 48-byte chunks, the fault on the second chunk.
ExportRow chunked_read(ExportRow r, std::size_t size, uint32_t first_chunk_at = 0, std::size_t last = kReadChunk) {
    // 100 bytes come as chunks of 48, 48 and 4. With first_chunk_at 0 the fault strikes exchange
    // 1, a full chunk answered with exactly `last` bytes. For readp_28 the 60 bytes come as 48
    // then 12, so the faulted chunk answers 12.
    r.fault_at = first_chunk_at + 1;
    r.first_chunk_at = first_chunk_at;
    r.reply = {last, last, Need::Exact};
    r.output = Output::Chunked;
    r.out_size = size;
    r.chunk = kReadChunk;
    return fixed(std::move(r), PEXAN_E_READ);
}

ExportRow exact_read(ExportRow r, std::size_t size, Reply reply) {
    r.reply = reply;
    r.output = Output::Exact;
    r.out_size = size;
    return fixed(std::move(r), PEXAN_E_READ);
}

ExportRow with_input(ExportRow r, std::vector<uint8_t> input, bool is_text = false) {
    r.input = std::move(input);
    r.input_is_text = is_text;
    return r;
}

ExportRow needs_psc(ExportRow r) {
    r.present_psc = true;
    return r;
}

// The three exports of one EEPROM family, so the loop below can add three rows per family.
struct Eeprom {
    const char* name;
    int16_t (*read)(int16_t, uint16_t, int16_t, uint8_t*);
    int16_t (*write)(int16_t, uint16_t, int16_t, const uint8_t*);
    int16_t (*check)(int16_t);
};

const Eeprom kEeproms[] = {
    {"24c01a", read_24c01a, write_24c01a, check_24c01a}, {"24c02", read_24c02, write_24c02, check_24c02},
    {"24c04", read_24c04, write_24c04, check_24c04},     {"24c08", read_24c08, write_24c08, check_24c08},
    {"24c16", read_24c16, write_24c16, check_24c16},     {"24c32", read_24c32, write_24c32, check_24c32},
    {"24c64", read_24c64, write_24c64, check_24c64},
};

std::vector<ExportRow> build() {
    std::vector<ExportRow> rows;
    auto add = [&](ExportRow r) { rows.push_back(std::move(r)); };

    // The reader's own commands and the connection.
    {
        // get_status writes its flag as an int16_t at the start of the output area, hence out_size
        // 2.
        ExportRow r = row("get_status", kSle4442, [](Io& io) { return get_status(0, io.out.as_int16()); });
        r.fold = Fold::Status;
        r.output = Output::Flag;
        r.out_size = 2;
        add(r);
    }
    {
        ExportRow r = row("read_version", kSle4442, [](Io& io) { return read_version(0, 18, io.out.data()); });
        r.needs_card = false;
        // The card answers 16 bytes within room for 18. Need::Any takes a longer answer (17) and a
        // shorter one (15) alike, so the layer reports 0 for both.
        r.reply = {18, 16, Need::Any};
        r.output = Output::UpToSize;
        r.out_size = 18;
        add(r);
    }
    {
        // 16 puts a 0x10 into the request, and the answer is read 160 ms later.
        ExportRow r = row("cmd_beep", kSle4442, [](Io&) { return cmd_beep(0, 16); });
        // Without a card, a pulled card gives layer result 0, so the call is expected to succeed.
        r.needs_card = false;
        add(r);
    }
    add(row("power_on", kSle4442, [](Io&) { return power_on(0); }));
    {
        ExportRow r = row("power_off", kSle4442, [](Io&) { return power_off(0); });
        r.needs_card = false;
        add(r);
    }
    add(row("eject_card", kSle4442, [](Io&) { return eject_card(0); }));
    {
        // The reader keeps its rate; the fault is on the second exchange.
        ExportRow r = row("set_baud", kSle4442, [](Io&) { return set_baud(0, 9600); });
        r.needs_card = false;
        r.fault_at = 1;
        add(r);
    }
    {
        // check_baud gets the port selector from Io rather than 0 and opens the reader itself.
        ExportRow r = row("check_baud", kSle4442, [](Io& io) { return check_baud(io.port, 0); });
        r.owns_port = true;
        r.fold = Fold::CheckBaud;
        r.success = 9600;
        add(r);
    }

    // SLE4442.
    add(chunked_read(row("read_42", kSle4442, [](Io& io) { return read_42(0, 0, 100, io.out.data()); }), 100));
    {
        ExportRow r = row("write_42", kSle4442, [](Io& io) { return write_42(0, 64, 100, io.in.data()); });
        // The fault moves to the second exchange, index 1.
        r.fault_at = 1;
        add(needs_psc(with_input(fixed(r, PEXAN_E_WRITE), pattern(100, 1))));
    }
    add(needs_psc(with_input(fixed(row("write_42_hex", kSle4442,
                                       [](Io& io) { return write_42_hex(0, 64, 8, io.in.as_text()); }),
                                   PEXAN_E_WRITE),
                             text("2000123456789010"), true)));
    add(exact_read(row("readp_42", kSle4442, [](Io& io) { return readp_42(0, 4, io.out.data()); }), 4,
                   {4, 4, Need::Exact}));
    add(needs_psc(with_input(
        fixed(row("writep_42", kSle4442, [](Io& io) { return writep_42(0, 0, 4, io.in.data()); }), PEXAN_E_WRITE),
        {0xA2, 0x13, 0x10, 0x91})));
    add(with_input(fixed(row("comp_key", kSle4442, [](Io& io) { return comp_key(0, 3, io.in.data()); }), PEXAN_E_PSC),
                   {0xFF, 0xFF, 0xFF}));
    add(with_input(
        fixed(row("comp_key_hex", kSle4442, [](Io& io) { return comp_key_hex(0, 3, io.in.as_text()); }), PEXAN_E_PSC),
        text("ffffff"), true));
    // The PSC is changed to the value it has, so that every call can present it.
    add(needs_psc(with_input(
        fixed(row("modify_key", kSle4442, [](Io& io) { return modify_key(0, 3, io.in.data()); }), PEXAN_E_WRITE),
        {0xFF, 0xFF, 0xFF})));
    add(needs_psc(with_input(fixed(row("modify_key_hex", kSle4442,
                                       [](Io& io) { return modify_key_hex(0, 3, io.in.as_text()); }),
                                   PEXAN_E_WRITE),
                             text("ffffff"), true)));
    // The answer is checked against 4 data bytes, while only 3 are expected in the output area.
    add(exact_read(row("read_key", kSle4442, [](Io& io) { return read_key(0, 3, io.out.data()); }), 3,
                   {4, 4, Need::Exact}));
    // A shorter answer of 3 bytes still meets AtLeastOne. A longer one of 5 exceeds the room of 4
    // and yields -3, which fixed() turns into PEXAN_E_READ.
    add(exact_read(row("read_counter", kSle4442, [](Io& io) { return read_counter(0, io.out.as_int16()); }), 2,
                   {4, 4, Need::AtLeastOne}));
    {
        ExportRow r = fixed(row("check_42", kSle4442, [](Io&) { return check_42(0); }), PEXAN_E_CARD_TEST);
        // Exact with 8 bytes: an answer of 7 or 9 is refused, and the row reports
        // PEXAN_E_CARD_TEST.
        r.reply = {8, 8, Need::Exact};
        add(r);
    }

    // SLE4428.
    add(chunked_read(row("read_28", kSle4428, [](Io& io) { return read_28(0, 0, 100, io.out.data()); }), 100));
    {
        ExportRow r = row("write_28", kSle4428, [](Io& io) { return write_28(0, 100, 100, io.in.data()); });
        r.fault_at = 1;
        add(needs_psc(with_input(fixed(r, PEXAN_E_WRITE), pattern(100, 2))));
    }
    // 30 addresses: 24, then 6, two answer bytes each.
    add(chunked_read(row("readp_28", kSle4428, [](Io& io) { return readp_28(0, 0, 30, io.out.data()); }), 60, 0, 12));
    {
        ExportRow r = row("writep_28", kSle4428, [](Io& io) { return writep_28(0, 100, 50, io.in.data()); });
        r.fault_at = 1;
        add(needs_psc(with_input(fixed(r, PEXAN_E_WRITE), pattern(50, 3))));
    }
    add(with_input(
        fixed(row("comp_key28", kSle4428, [](Io& io) { return comp_key28(0, 2, io.in.data()); }), PEXAN_E_PSC),
        {0xFF, 0xFF}));
    add(needs_psc(with_input(
        fixed(row("modify_key28", kSle4428, [](Io& io) { return modify_key28(0, 2, io.in.data()); }), PEXAN_E_WRITE),
        {0xFF, 0xFF})));
    add(exact_read(row("read_key28", kSle4428, [](Io& io) { return read_key28(0, 2, io.out.data()); }), 2,
                   {2, 2, Need::Exact}));
    // A longer answer (4 bytes) fits the room, and a shorter one (2 bytes) still meets AtLeastOne.
    // Only a malformed answer, a time-out, a failed read or a pulled card make this row fail.
    add(exact_read(row("read_counter28", kSle4428, [](Io& io) { return read_counter28(0, io.out.as_int16()); }), 2,
                   {4, 3, Need::AtLeastOne}));
    {
        ExportRow r = fixed(row("check_28", kSle4428, [](Io&) { return check_28(0); }), PEXAN_E_CARD_TEST);
        r.reply = {4, 4, Need::Exact};
        add(r);
    }

    // The EEPROM families, each on its own card. The capacity test gets
    // the fault on its first read; every other exchange is covered by the
    // restore tests.
    for (const Eeprom& e : kEeproms) {
        // Each family runs on its own card filled with 0x3C. The lambdas capture copies of the
        // function pointers, so every row keeps calling its own family after the loop moves on.
        const std::string card = std::string(e.name) + ":fill=3C";
        const auto read = e.read;
        const auto write = e.write;
        const auto check = e.check;
        add(chunked_read(row(std::string("read_") + e.name, card, [read](Io& io) { return read(0, 0, 100, io.out.data()); }),
                         100));
        ExportRow w = row(std::string("write_") + e.name, card, [write](Io& io) { return write(0, 0, 100, io.in.data()); });
        w.fault_at = 1;
        add(with_input(fixed(w, PEXAN_E_READ), pattern(100, 4)));
        ExportRow c = fixed(row(std::string("check_") + e.name, card, [check](Io&) { return check(0); }), PEXAN_E_CARD_TEST);
        // The fault stays on exchange 0, an answer of exactly one byte.
        c.reply = {1, 1, Need::Exact};
        add(c);
    }

    // AT45D041: a status read, then the chunks; the fault on the second chunk.
    add(chunked_read(row("read_45d041", kAt45, [](Io& io) { return read_45d041(0, 0, 240, 100, io.out.data()); }), 100, 1));
    {
        ExportRow r = row("write_45d041", kAt45, [](Io& io) { return write_45d041(0, 1, 0, 100, io.in.data()); });
        // There is no fixed(), so the layer's own code passes through as the result.
        r.fault_at = 2;
        add(with_input(r, pattern(100, 5)));
    }
    add(exact_read(row("readreg_45d041", kAt45, [](Io& io) { return readreg_45d041(0, io.out.data()); }), 1,
                   {1, 1, Need::AtLeastOne, PEXAN_E_CARD_TEST}));
    {
        ExportRow r = row("check_45d041", kAt45, [](Io&) { return check_45d041(0); });
        // Under PassThrough a shorter answer (0 bytes) fails AtLeastOne and returns
        // PEXAN_E_CARD_TEST. A longer one (2 bytes) exceeds the room of 1 and returns -3.
        r.reply = {1, 1, Need::AtLeastOne, PEXAN_E_CARD_TEST};
        add(r);
    }

    // Detection on an SLE4442: the fault on check_42's read, the deciding one.
    {
        ExportRow r = row("check_cardtype", kSle4442, [](Io&) { return check_cardtype(0); });
        // Under CardType, a faulted exchange that succeeds returns `success`, and any failure
        // returns 0.
        r.fault_at = 3;
        r.reply = {8, 8, Need::Exact};
        r.fold = Fold::CardType;
        r.success = 0x35;
        add(r);
    }
    return rows;
}

}  // namespace

const std::vector<ExportRow>& export_rows() {
    // The table is built on the first call into a function-local static, so every later call
    // returns the same rows by reference.
    static const std::vector<ExportRow> rows = build();
    return rows;
}

int16_t layer_result(const ExportRow& row, Effect effect) {
    const Reply& r = row.reply;
    // Room is checked before need: an answer larger than the room gives -3 whatever the need or
    // the refused code.
    auto taken = [&](std::size_t received) -> int16_t {
        if (received > r.room) return -3;  // the link refuses more than the room
        switch (r.need) {
        case Need::Any: return 0;
        case Need::Exact: return received == r.nominal ? 0 : r.refused;
        case Need::AtLeastOne: return received >= 1 ? 0 : r.refused;
        }
        return 0;
    };
    switch (effect) {
    case Effect::Clean: return 0;
    case Effect::Malformed: return -3;
    case Effect::Timeout: return -7;
    case Effect::ReadFailed: return -8;
    case Effect::Longer: return taken(r.nominal + 1);
    // A shorter answer is one byte under nominal, kept at 0 when nominal is 0. With the default
    // reply, Shorter takes 0 bytes under Need::Any and gives 0 instead of wrapping around.
    case Effect::Shorter: return taken(r.nominal == 0 ? 0 : r.nominal - 1);
    // 249 is given only for rows that need a card; other rows see a pulled card as a clean
    // exchange.
    case Effect::Pulled: return row.needs_card ? 249 : 0;
    }
    return 0;
}

int32_t expected_result(const ExportRow& row, int16_t layer, Link link) {
    switch (row.fold) {
    case Fold::PassThrough: return layer;
    // Every failure, whatever the layer's code, reports the row's own code.
    case Fold::Fixed: return layer == 0 ? 0 : row.code;
    // A pulled card's 249 becomes success for get_status; every other code is passed on unchanged.
    case Fold::Status: return layer == 249 ? 0 : layer;
    case Fold::CheckBaud:
        // The 9600 try counts a status answer of "no card" as confirmed. A
        // failed try goes on with the other rates: on the serial side the
        // reader answers none of them; USB ignores the rate, so the next try
        // confirms 115200.
        if (layer == 0 || layer == 249) return 9600;
        return link == Link::Serial ? PEXAN_E_NO_BAUD : 115200;
    case Fold::CardType: return layer == 0 ? row.success : 0;
    }
    return layer;
}

uint32_t after_failure_ms(const ExportRow& row, Link link) {
    // Eight more rates, each a status time-out and a 500 ms pause.
    if (row.fold == Fold::CheckBaud && link == Link::Serial) return 8 * (kSerialSilenceMs + 500);
    return 0;
}

}  // namespace pexan::reliability
