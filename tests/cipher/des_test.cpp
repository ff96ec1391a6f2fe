// DES exports and engines.
#include <gtest/gtest.h>
#include <openssl/des.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
// Tests the DES ECB engines (table, 64-bit bitslice, AVX2, AVX-512 and the automatic choices)
// against known-answer tables, and against OpenSSL as a reference on random keys, data and
// lengths. Input whose length is not a multiple of 8 is zero-padded to whole blocks. The tests
// also cover overlapping buffers and bytes written or read past either end, where guard pages
// exist. The exported encrypt and decrypt functions are checked for their 16-bit length, in-place
// use and use from several threads. Internal pieces (the S-box gate networks, lut, key schedules,
// IP and FP, and the per-thread key cache) are checked against the standard's tables.
// HAVE_GUARD_PAGES is set only where mmap and mprotect are available.
#define HAVE_GUARD_PAGES 1
#endif

#include "des.h"
#include "des_bitslice.h"
#include "des_kat.h"
#include "des_tables.h"
#include "pexan.h"

namespace {

using pexan::des::Path;
using Bytes = std::vector<uint8_t>;

struct PathCase {
    Path path;
    const char *name;
};
// Lets GoogleTest print a parameter by its engine name instead of its raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// Every engine and automatic choice this machine can run (the test names
// carry the engine's name); the vector engines only where the CPU has them.
std::vector<PathCase> runnable_paths() {
    // Lists every path; runnable_paths() keeps those for which available() holds, so the
    // parameterized tests skip vector engines this CPU lacks.
    const PathCase all[] = {
        {Path::table, "table"},
        {Path::bitslice64, "bitslice64"},
        {Path::avx2, "avx2"},
        {Path::avx512, "avx512"},
        {Path::automatic, "automatic"},
        {Path::automatic_no_avx2, "automatic_no_avx2"},
        {Path::automatic_no_avx512, "automatic_no_avx512"},
    };
    std::vector<PathCase> runnable;
    for (const PathCase &c : all)
        if (pexan::des::available(c.path)) runnable.push_back(c);
    return runnable;
}

Bytes be(uint64_t v) {
    Bytes b(8);
    // Most significant byte first: be(0x0102030405060708) yields 01 02 03 04 05 06 07 08.
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (56 - 8 * i));
    return b;
}

// OpenSSL's ECB over the zero-padded input: the reference.
Bytes reference(const uint8_t *key, const uint8_t *data, size_t length, bool decrypt) {
    DES_cblock k;
    std::memcpy(k, key, 8);
    DES_key_schedule ks;
    DES_set_key_unchecked(&k, &ks);
    // Rounds up to whole blocks: 13 gives 16, 8 gives 8, and 0 gives 0.
    const size_t padded = (length + 7) / 8 * 8;
    Bytes in(data, data + length), out(padded);
    // Zero fill makes the reference match the engines' padding of a short last block.
    in.resize(padded, 0);
    for (size_t at = 0; at < padded; at += 8)
        DES_ecb_encrypt(reinterpret_cast<const_DES_cblock *>(in.data() + at),
                        reinterpret_cast<DES_cblock *>(out.data() + at), &ks, decrypt ? DES_DECRYPT : DES_ENCRYPT);
    return out;
}

// Through the engine, into a buffer of exactly the output size (so that the
// sanitizer sees any write past it) from a copy of exactly `length` bytes.
Bytes run(Path path, const Bytes &key, const Bytes &data, bool decrypt) {
    const Bytes in(data);
    // The output is sized to whole blocks while the input keeps its exact length.
    Bytes out((data.size() + 7) / 8 * 8);
    pexan::des::crypt(key.data(), in.data(), in.size(), out.data(), decrypt, path);
    return out;
}

Bytes random_bytes(std::mt19937_64 &rng, size_t n) {
    Bytes b(n);
    for (auto &x : b) x = static_cast<uint8_t>(rng());
    return b;
}

class DesPath : public ::testing::TestWithParam<PathCase> {
protected:
    Path path() const { return GetParam().path; }
    // Batch size of the engine (1 for the table), to fill every lane.
    size_t lanes() const {
        // The batch sizes let check_vectors fill every lane of a batch with the same block.
        switch (GetParam().path) {
            case Path::bitslice64: return pexan::des::kBs64Blocks;
            case Path::avx2: return pexan::des::kAvx2Blocks;
            case Path::avx512: return pexan::des::kAvx512Blocks;
            default: return 1;
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, DesPath, ::testing::ValuesIn(runnable_paths()),
                         [](const auto &p) { return std::string(p.param.name); });

void check_vectors(Path path, size_t lanes, const des_kat::Vector *v, size_t n, const char *table) {
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(std::string(table) + " row " + std::to_string(i));
        const Bytes key = be(v[i].key), plain = be(v[i].plain), cipher = be(v[i].cipher);
        EXPECT_EQ(run(path, key, plain, false), cipher);
        EXPECT_EQ(run(path, key, cipher, true), plain);
        // Every fourth row is also run as one full batch, so lane placement errors show as a
        // mismatch.
        if (lanes > 1 && i % 4 == 0) {  // the same block in every lane of a batch
            Bytes many, expect;
            for (size_t b = 0; b < lanes; ++b) {
                many.insert(many.end(), plain.begin(), plain.end());
                expect.insert(expect.end(), cipher.begin(), cipher.end());
            }
            EXPECT_EQ(run(path, key, many, false), expect);
        }
    }
}

// #t turns the table name into text for the trace.
#define CHECK_TABLE(t) check_vectors(path(), lanes(), des_kat::t, std::size(des_kat::t), #t)

TEST_P(DesPath, Sp800_17VariablePlaintext) { CHECK_TABLE(kVariablePlaintext); }
TEST_P(DesPath, Sp800_17InversePermutation) { CHECK_TABLE(kInversePermutation); }
TEST_P(DesPath, Sp800_17VariableKey) { CHECK_TABLE(kVariableKey); }
TEST_P(DesPath, Sp800_17PermutationOperation) { CHECK_TABLE(kPermutationOperation); }
TEST_P(DesPath, Sp800_17SubstitutionTable) { CHECK_TABLE(kSubstitutionTable); }

TEST_P(DesPath, Fips81Example) {
    const Bytes key = be(des_kat::kFips81Key);
    // Three blocks of 8 bytes.
    const Bytes plain(des_kat::kFips81Plain, des_kat::kFips81Plain + 24);
    const Bytes cipher(std::begin(des_kat::kFips81Cipher), std::end(des_kat::kFips81Cipher));
    EXPECT_EQ(run(path(), key, plain, false), cipher);
    EXPECT_EQ(run(path(), key, cipher, true), plain);
}

// Lengths around every batch edge, and a random sample up to 65535.
std::vector<size_t> sample_lengths(std::mt19937_64 &rng) {
    std::vector<size_t> lengths = {0, 1, 5, 7, 8, 9, 13, 16, 17, 63, 64, 65, 8000, 8001, 65535, 65528, 65529};
    // Each sum lands on, or just either side of, a whole number of batches. For example, a batch
    // of 64 blocks with k = 1 is 512 bytes, and the offsets give 503, 504, 511, 512, 513, 519 and
    // 520.
    for (size_t batch : {size_t{8}, size_t{64}, size_t{256}, size_t{512}})
        for (size_t k : {size_t{1}, size_t{2}, size_t{3}, size_t{4}})
            for (long d : {-9L, -8L, -1L, 0L, 1L, 7L, 8L})
                lengths.push_back(static_cast<size_t>(static_cast<long>(k * batch * 8) + d));
    for (int i = 0; i < 12; ++i) lengths.push_back(rng() % 65536);
    for (int i = 0; i < 12; ++i) lengths.push_back(rng() % 4096);
    return lengths;
}

TEST_P(DesPath, MatchesOpenSslOnRandomKeysDataAndLengths) {
    // Adding the path's value to the seed gives each engine its own keys, data and random lengths.
    std::mt19937_64 rng(0x5EED0000 + static_cast<int>(path()));
    for (size_t length : sample_lengths(rng)) {
        SCOPED_TRACE("length " + std::to_string(length));
        const Bytes key = random_bytes(rng, 8), data = random_bytes(rng, length);
        for (bool decrypt : {false, true}) {
            const Bytes got = run(path(), key, data, decrypt);
            ASSERT_EQ(got, reference(key.data(), data.data(), length, decrypt)) << "decrypt " << decrypt;
        }
    }
}

TEST_P(DesPath, DecryptOfEncryptIsTheZeroPaddedInput) {
    std::mt19937_64 rng(77);
    for (size_t length : {size_t{1}, size_t{5}, size_t{13}, size_t{255}, size_t{2049}, size_t{8000}, size_t{20001}}) {
        const Bytes key = random_bytes(rng, 8), data = random_bytes(rng, length);
        Bytes padded(data);
        padded.resize((length + 7) / 8 * 8, 0);
        // Round-tripping returns the input with the last block zero-filled, not the input's own
        // length.
        EXPECT_EQ(run(path(), key, run(path(), key, data, false), true), padded) << length;
    }
}

TEST_P(DesPath, ParityBitsAreIgnored) {
    std::mt19937_64 rng(99);
    for (int i = 0; i < 8; ++i) {
        const Bytes key = random_bytes(rng, 8), data = random_bytes(rng, 8 * (1 + rng() % 300));
        Bytes other(key);
        // Randomly flips the low bit of each byte, which is the parity bit and so must not change
        // any result.
        for (auto &b : other) b ^= static_cast<uint8_t>(rng() & 1);
        EXPECT_EQ(run(path(), key, data, false), run(path(), other, data, false));
        EXPECT_EQ(run(path(), key, data, true), run(path(), other, data, true));
    }
}

// out == data, and out overlapping data below and above by various offsets:
// the result is as if the whole input had been read first.
TEST_P(DesPath, InPlaceAndOverlappingBuffers) {
    std::mt19937_64 rng(1234);
    const Bytes key = random_bytes(rng, 8);
    for (size_t length : {size_t{5}, size_t{8}, size_t{77}, size_t{512}, size_t{515}, size_t{2048},
                          size_t{2051}, size_t{4100}, size_t{8000}}) {
        for (long shift : {0L, -1L, -8L, -13L, -512L, 1L, 3L, 8L, 9L, 513L, 2048L}) {
            SCOPED_TRACE("length " + std::to_string(length) + " shift " + std::to_string(shift));
            const Bytes data = random_bytes(rng, length);
            const size_t padded = (length + 7) / 8 * 8;
            for (bool decrypt : {false, true}) {
                const Bytes expect = reference(key.data(), data.data(), length, decrypt);
                const size_t margin = 4096;
                // A 4096-byte margin on each side keeps out = in + shift inside the buffer for
                // every shift used, from -512 to 2048.
                Bytes buf(margin + padded + margin, 0xA5);
                uint8_t *in = buf.data() + margin;
                std::memcpy(in, data.data(), length);
                uint8_t *out = in + shift;
                // The reference comes from a separate copy of data, since here the output may
                // overwrite the input while it is processed.
                pexan::des::crypt(key.data(), in, length, out, decrypt, path());
                ASSERT_EQ(Bytes(out, out + padded), expect);
            }
        }
    }
}

TEST_P(DesPath, WritesNothingPastTheOutput) {
    std::mt19937_64 rng(5);
    const Bytes key = random_bytes(rng, 8);
    for (size_t length : {size_t{0}, size_t{1}, size_t{8}, size_t{9}, size_t{100}, size_t{2047}, size_t{2048},
                          size_t{2049}, size_t{8001}}) {
        const Bytes data = random_bytes(rng, length);
        const size_t padded = (length + 7) / 8 * 8;
        // 64 bytes of 0xEE after the padded output act as a tripwire.
        Bytes out(padded + 64, 0xEE);
        pexan::des::crypt(key.data(), data.data(), length, out.data(), false, path());
        for (size_t i = padded; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "length " << length << " byte " << i;
    }
}

#if defined(HAVE_GUARD_PAGES)
// The input ends right before a page that cannot be read, and the output
// right before one that cannot be written: any byte past either faults.
TEST_P(DesPath, TouchesNothingPastInputOrOutput) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // The seventeenth page is made PROT_NONE, so touching it faults.
    const size_t span = 17 * page;  // 16 usable pages and a guard
    auto map = [&] {
        void *p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED);
        EXPECT_EQ(mprotect(static_cast<uint8_t *>(p) + 16 * page, page, PROT_NONE), 0);
        return static_cast<uint8_t *>(p);
    };
    uint8_t *in_area = map(), *out_area = map();
    std::mt19937_64 rng(6);
    const Bytes key = random_bytes(rng, 8);
    for (size_t length : {size_t{1}, size_t{7}, size_t{8}, size_t{13}, size_t{509}, size_t{2047}, size_t{2053},
                          size_t{8000}, size_t{16 * 4096 - 3}}) {
        // Only skipped where pages are smaller than 4096 bytes and the largest length would not
        // fit.
        if (length > 16 * page) continue;
        const size_t padded = (length + 7) / 8 * 8;
        const Bytes data = random_bytes(rng, length);
        // The input ends exactly at the guard page, and the output's padded end does too.
        uint8_t *in = in_area + 16 * page - length;
        uint8_t *out = out_area + 16 * page - padded;
        std::memcpy(in, data.data(), length);
        pexan::des::crypt(key.data(), in, length, out, false, path());
        EXPECT_EQ(Bytes(out, out + padded), reference(key.data(), data.data(), length, false)) << length;
    }
    munmap(in_area, span);
    munmap(out_area, span);
}
#endif

// ---- The exports ----

TEST(DesExports, DocumentedEdgeCases) {
    const uint8_t key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    uint8_t out[24];

    std::memset(out, 0xEE, sizeof out);
    // A null input with length 0 is accepted and leaves the whole output untouched.
    EXPECT_EQ(encrypt(key, nullptr, 0, out), 0);  // length 0: nothing written
    for (uint8_t b : out) EXPECT_EQ(b, 0xEE);
    EXPECT_EQ(decrypt(key, nullptr, 0, out), 0);

    const uint8_t plain[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    EXPECT_EQ(encrypt(key, plain, 8, out), 0);
    EXPECT_EQ(Bytes(out, out + 8), be(0x85E813540F0AB405));  // the classic worked example
    // An 8-byte input writes exactly 8 bytes, so out[8] keeps its fill.
    EXPECT_EQ(out[8], 0xEE);

    const uint8_t five[5] = {1, 2, 3, 4, 5};
    const uint8_t five_padded[8] = {1, 2, 3, 4, 5, 0, 0, 0};
    uint8_t a[8], b[8];
    EXPECT_EQ(encrypt(key, five, 5, a), 0);
    EXPECT_EQ(encrypt(key, five_padded, 8, b), 0);
    EXPECT_EQ(Bytes(a, a + 8), Bytes(b, b + 8));
    EXPECT_EQ(decrypt(key, a, 8, b), 0);
    EXPECT_EQ(Bytes(b, b + 8), Bytes(five_padded, five_padded + 8));

    uint8_t thirteen[13], block2[8] = {}, out13[16], out_b2[8];
    for (int i = 0; i < 13; ++i) thirteen[i] = static_cast<uint8_t>(i * 7 + 1);
    std::memcpy(block2, thirteen + 8, 5);
    EXPECT_EQ(encrypt(key, thirteen, 13, out13), 0);
    EXPECT_EQ(encrypt(key, block2, 8, out_b2), 0);
    // The second block of a 13-byte input encrypts like its five trailing bytes padded with zeros.
    EXPECT_EQ(Bytes(out13 + 8, out13 + 16), Bytes(out_b2, out_b2 + 8));

    const uint8_t twice[16] = {9, 8, 7, 6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    uint8_t tw[16];
    EXPECT_EQ(encrypt(key, twice, 16, tw), 0);
    EXPECT_EQ(Bytes(tw, tw + 8), Bytes(tw + 8, tw + 16));  // no chaining
}

TEST(DesExports, InPlaceEqualsSeparateAndFullLengthRange) {
    std::mt19937_64 rng(8);
    for (size_t length : {size_t{8000}, size_t{8001}, size_t{12345}, size_t{65527}, size_t{65535}}) {
        const Bytes key = random_bytes(rng, 8), data = random_bytes(rng, length);
        const size_t padded = (length + 7) / 8 * 8;
        Bytes separate(padded), in_place(data);
        in_place.resize(padded, 0x77);  // room for the padded block; junk must not matter
        // The export takes a uint16_t length, so 65535 is the longest input.
        EXPECT_EQ(encrypt(key.data(), data.data(), static_cast<uint16_t>(length), separate.data()), 0);
        EXPECT_EQ(encrypt(key.data(), in_place.data(), static_cast<uint16_t>(length), in_place.data()), 0);
        EXPECT_EQ(separate, in_place);
        EXPECT_EQ(separate, reference(key.data(), data.data(), length, false));
        if (padded > 65535) continue;  // the whole ciphertext no longer fits a uint16_t length
        EXPECT_EQ(decrypt(key.data(), in_place.data(), static_cast<uint16_t>(padded), in_place.data()), 0);
        Bytes zero_padded(data);
        zero_padded.resize(padded, 0);
        EXPECT_EQ(in_place, zero_padded);
    }
}

TEST(DesExports, ThreadsAtOnce) {
    struct Job {
        Bytes key, data, expect;
        bool decrypt;
    };
    std::mt19937_64 rng(10);
    std::vector<Job> jobs;
    for (size_t length : {size_t{8}, size_t{40}, size_t{600}, size_t{2048}, size_t{8000}, size_t{9001}}) {
        // Only the 600-byte job decrypts, since 600 is the only listed length divisible by 3.
        Job j{random_bytes(rng, 8), random_bytes(rng, length), {}, (length % 3) == 0};
        j.expect = reference(j.key.data(), j.data.data(), length, j.decrypt);
        jobs.push_back(std::move(j));
    }
    auto worker = [&](int seed, int *failures) {
        for (int round = 0; round < 40; ++round) {
            // Starting at different offsets, the threads work on different jobs at the same
            // moment.
            const Job &j = jobs[(static_cast<size_t>(seed) + static_cast<size_t>(round)) % jobs.size()];
            Bytes out(j.expect.size());
            const auto len = static_cast<uint16_t>(j.data.size());
            (j.decrypt ? decrypt : encrypt)(j.key.data(), j.data.data(), len, out.data());
            if (out != j.expect) ++*failures;
        }
    };
    int fail_a = 0, fail_b = 0, fail_c = 0;
    std::thread a(worker, 0, &fail_a), b(worker, 3, &fail_b), c(worker, 5, &fail_c);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(fail_a + fail_b + fail_c, 0);
}

// ---- Internals ----

// Each generated S-box network (two-input gates, and three-input ones with
// the portable lut) against the FIPS 46-3 table, on all 64 inputs at once
// (64-bit words as truth tables), XORed into outputs that held a pattern.
TEST(DesInternals, SboxNetworksMatchTheStandard) {
    using namespace pexan::des;
    uint64_t in[6] = {};
    // Makes each 64-bit word a truth-table column: bit x of in[v] is bit 5 - v of x. For x = 32
    // (100000 in binary), only in[0] has bit 32 set.
    for (unsigned x = 0; x < 64; ++x)
        for (int v = 0; v < 6; ++v)
            if ((x >> (5 - v)) & 1) in[v] |= uint64_t{1} << x;
    using Fn = void (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t &, uint64_t &,
                        uint64_t &, uint64_t &);
    const struct {
        const char *name;
        Fn boxes[8];
    } networks[] = {
        {"two-input", {sbox1<uint64_t>, sbox2<uint64_t>, sbox3<uint64_t>, sbox4<uint64_t>, sbox5<uint64_t>,
                       sbox6<uint64_t>, sbox7<uint64_t>, sbox8<uint64_t>}},
        {"three-input", {lut3::sbox1<uint64_t>, lut3::sbox2<uint64_t>, lut3::sbox3<uint64_t>, lut3::sbox4<uint64_t>,
                         lut3::sbox5<uint64_t>, lut3::sbox6<uint64_t>, lut3::sbox7<uint64_t>, lut3::sbox8<uint64_t>}},
    };
    // The boxes XOR into their outputs, so the result is compared as o ^ before, starting from
    // several different patterns.
    const uint64_t before[4] = {0, ~uint64_t{0}, 0x0123456789ABCDEFull, 0xF0F0F0F00F0F0F0Full};
    for (const auto &net : networks)
        for (int s = 0; s < 8; ++s) {
            uint64_t o[4] = {before[0], before[1], before[2], before[3]};
            net.boxes[s](in[0], in[1], in[2], in[3], in[4], in[5], o[0], o[1], o[2], o[3]);
            for (unsigned x = 0; x < 64; ++x)
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(((o[k] ^ before[k]) >> x) & 1,
                              static_cast<uint64_t>((tables::sbox(s, x) >> (3 - k)) & 1))
                        << net.name << " S" << s + 1 << " input " << x << " output bit " << k;
        }
}

// The portable lut<F> is the table F in vpternlog's order: bit 4x+2y+z.
TEST(DesInternals, PortableLutFollowsTheTable) {
    // As columns, x, y and z give row i the index 4x + 2y + z = i for each i from 0 to 7. Row 7,
    // for example, has all three bits set, so lut<F> returns F in its low byte.
    const uint64_t x = 0xF0, y = 0xCC, z = 0xAA;
    EXPECT_EQ(pexan::des::lut<0x96>(x, y, z), uint64_t{0x96});
    EXPECT_EQ(pexan::des::lut<0x00>(x, y, z), uint64_t{0});
    // ~ in the gate sets the upper bits too, so only the low byte is compared.
    EXPECT_EQ(pexan::des::lut<0xFF>(x, y, z) & 0xFF, uint64_t{0xFF});
    EXPECT_EQ(pexan::des::lut<0xCA>(x, y, z), ((x & y) | (~x & z)) & 0xFF);  // x ? y : z
    EXPECT_EQ(pexan::des::lut<0x80>(x, y, z), x & y & z);
}

// The table engine's key schedule against the subkeys written out bit by bit
// from PC-1, the shifts and PC-2.
TEST(DesInternals, TableKeyScheduleMatchesTheStandard) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 50; ++i) {
        const Bytes key = random_bytes(rng, 8);
        pexan::des::TableKey ks, base, wide;
        pexan::des::table_key(key.data(), ks);
        pexan::des::table_key_base(key.data(), base);
        // Every schedule builder must produce the very same bytes, so one memcmp covers all of
        // them.
        EXPECT_EQ(std::memcmp(&ks, &base, sizeof ks), 0);
        pexan::des::table_key_portable(key.data(), wide);
        EXPECT_EQ(std::memcmp(&wide, &base, sizeof ks), 0);
        if (pexan::des::avx2_usable()) {
            pexan::des::table_key_avx2(key.data(), wide);
            EXPECT_EQ(std::memcmp(&wide, &base, sizeof ks), 0);
        }
        // Plain FIPS 46-3 key schedule.
        int cd[56];
        for (int j = 0; j < 56; ++j) {
            const int n = pexan::des::tables::PC1[j] - 1;
            // PC1 entries are 1-based and count bits from the most significant bit of byte 0: n =
            // 9 is byte 1, mask 0x40.
            cd[j] = (key[n / 8] >> (7 - n % 8)) & 1;
        }
        for (int r = 0; r < 16; ++r) {
            for (int s = 0; s < pexan::des::tables::SHIFTS[r]; ++s) {
                // Each shift rotates the C half and the D half left by one position, separately.
                std::rotate(cd, cd + 1, cd + 28);
                std::rotate(cd + 28, cd + 29, cd + 56);
            }
            for (int j = 0; j < 48; ++j) {
                const int bit = cd[pexan::des::tables::PC2[j] - 1];
                const int box = j / 6, b = j % 6;
                // Even boxes go to the upper 32 bits, two boxes per byte, highest box first. For
                // example, j = 0 gives 32 + 24 + 5 = 61, j = 6 gives 29, and j = 47 gives 0.
                const int at = (box % 2 == 0 ? 32 : 0) + 8 * (3 - box / 2) + (5 - b);
                EXPECT_EQ(static_cast<int>((ks.round[r] >> at) & 1), bit) << "round " << r << " bit " << j;
            }
        }
    }
}

// IP and IP^-1 of the table engine, both builds, against the tables.
TEST(DesInternals, TablePermutationsMatchTheStandard) {
    namespace t = pexan::des::tables;
    auto bit = [](const uint8_t *b, int n) { return (b[n / 8] >> (7 - n % 8)) & 1; };
    std::mt19937_64 rng(13);
    for (int i = 0; i < 200; ++i) {
        const Bytes block = random_bytes(rng, 8);
        uint32_t expect_l = 0, expect_r = 0;
        for (int k = 0; k < 32; ++k) {
            // The first 32 IP entries build L and the next 32 build R, each most significant bit
            // first.
            expect_l = (expect_l << 1) | static_cast<uint32_t>(bit(block.data(), t::IP[k] - 1));
            expect_r = (expect_r << 1) | static_cast<uint32_t>(bit(block.data(), t::IP[32 + k] - 1));
        }
        const uint32_t hi = expect_l, lo = expect_r;
        uint8_t expect_out[8] = {};
        for (int n = 0; n < 64; ++n) {
            const int from = t::FP[n] - 1;  // bit of hi:lo
            // FP numbers bits 1 to 64 over hi followed by lo, so numbers below 32 come from hi.
            const uint32_t v = from < 32 ? (hi >> (31 - from)) & 1 : (lo >> (63 - from)) & 1;
            expect_out[n / 8] = static_cast<uint8_t>(expect_out[n / 8] | (v << (7 - n % 8)));
        }
        for (bool portable : {false, true}) {
            uint32_t l = 0, r = 0;
            pexan::des::table_ip(portable, block.data(), l, r);
            EXPECT_EQ(l, expect_l) << portable;
            EXPECT_EQ(r, expect_r) << portable;
            uint8_t out[8];
            pexan::des::table_fp(portable, hi, lo, out);
            EXPECT_EQ(Bytes(out, out + 8), Bytes(expect_out, expect_out + 8)) << portable;
            // hi and lo are IP's own output, so FP must give back the original block.
            EXPECT_EQ(Bytes(out, out + 8), block);  // IP^-1 undoes IP
        }
    }
}

// Every split of a length between engines: across the batch sizes of all
// of them and the table engine's range.
TEST(DesInternals, AutomaticChoiceMatchesEveryEngine) {
    std::mt19937_64 rng(12);
    const Bytes key = random_bytes(rng, 8);
    // Steps through block counts one at a time below 80, by 37 up to 600 and by 59 up to 2200.
    for (size_t blocks = 1; blocks <= 2200; blocks += (blocks < 80 ? 1 : blocks < 600 ? 37 : 59)) {
        // Subtracting blocks % 3 makes two of every three lengths end in a partial block: 4 blocks
        // give 31 bytes.
        const Bytes data = random_bytes(rng, 8 * blocks - (blocks % 3));
        const Bytes expect = reference(key.data(), data.data(), data.size(), false);
        for (const PathCase &c : runnable_paths()) EXPECT_EQ(run(c.path, key, data, false), expect) << c.name << " " << blocks;
    }
}

// ---- The table engine's key cache ----

// After a key has been cached, a key that differs in any one of the 56 bits
// DES uses gets its own schedule; one that differs only in parity bits
// shares it. Checked against a schedule made afresh each time.
TEST(DesKeyCache, EveryKeyBitIsCompared) {
    std::mt19937_64 rng(21);
    const Bytes key = random_bytes(rng, 8);
    auto fresh = [](const Bytes &k) {
        pexan::des::TableKey ks;
        pexan::des::table_key(k.data(), ks);
        return ks;
    };
    auto same = [](const pexan::des::TableKey &a, const pexan::des::TableKey &b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    };
    const pexan::des::TableKey base = fresh(key);
    for (int bit = 0; bit < 64; ++bit) {
        // Re-caching the base key each round makes every flipped key replace a cached base
        // schedule.
        ASSERT_TRUE(same(pexan::des::table_key_cached(key.data()), base));
        Bytes other(key);
        // Bits count from the most significant bit: bit 7 flips mask 0x01 of byte 0.
        other[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
        const pexan::des::TableKey &got = pexan::des::table_key_cached(other.data());
        EXPECT_TRUE(same(got, fresh(other))) << "bit " << bit;
        EXPECT_EQ(same(got, base), bit % 8 == 7) << "bit " << bit;  // the last bit of a byte is parity
    }
}

// Short calls alternating between keys, decrypting with the other key in
// between: every call uses its own key.
TEST(DesKeyCache, AlternatingKeysOnShortCalls) {
    std::mt19937_64 rng(22);
    const Bytes k1 = random_bytes(rng, 8), k2 = random_bytes(rng, 8);
    for (int i = 0; i < 50; ++i) {
        // k2 on every third call and decryption on odd calls mix key changes with direction
        // changes.
        const Bytes &key = (i % 3 == 0) ? k2 : k1;
        const Bytes data = random_bytes(rng, 1 + rng() % 64);
        const bool decrypt = (i % 2) == 1;
        ASSERT_EQ(run(Path::automatic, key, data, decrypt), reference(key.data(), data.data(), data.size(), decrypt))
            << i;
    }
}

// What the thread's end does: the key and the schedule are overwritten,
// and the next call makes the schedule again.
TEST(DesKeyCache, ForgetWipesTheScheduleAndTheKey) {
    const uint8_t key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    const pexan::des::TableKey &cached = pexan::des::table_key_cached(key);
    pexan::des::TableKey expect;
    pexan::des::table_key(key, expect);
    ASSERT_EQ(std::memcmp(&cached, &expect, sizeof expect), 0);
    pexan::des::table_key_forget();
    // The reference obtained before forgetting still points at the cache's storage, which now
    // reads all zeros.
    for (uint64_t w : cached.round) EXPECT_EQ(w, 0u);
    const uint8_t zero_key[8] = {};
    pexan::des::TableKey zero_schedule;
    pexan::des::table_key(zero_key, zero_schedule);
    // An all-zero key must not pass for the wiped one.
    EXPECT_EQ(std::memcmp(&pexan::des::table_key_cached(zero_key), &zero_schedule, sizeof zero_schedule), 0);
    EXPECT_EQ(std::memcmp(&pexan::des::table_key_cached(key), &expect, sizeof expect), 0);
}

// Each thread keeps its own key: threads on short calls with different keys
// at once.
TEST(DesKeyCache, ThreadsKeepTheirOwnKeys) {
    std::mt19937_64 rng(23);
    const Bytes data = random_bytes(rng, 8);
    std::vector<Bytes> keys, expect;
    for (int t = 0; t < 4; ++t) {
        keys.push_back(random_bytes(rng, 8));
        expect.push_back(reference(keys.back().data(), data.data(), 8, false));
    }
    std::vector<int> failures(keys.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < keys.size(); ++t)
        threads.emplace_back([&, t] {
            uint8_t out[8];
            // Many short calls per thread make it likely that cache use from different threads
            // overlaps.
            for (int i = 0; i < 20000; ++i) {
                encrypt(keys[t].data(), data.data(), 8, out);
                if (!std::equal(out, out + 8, expect[t].begin())) ++failures[t];
            }
        });
    for (auto &th : threads) th.join();
    for (size_t t = 0; t < keys.size(); ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
