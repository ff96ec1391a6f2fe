// bench_des: DES throughput of the encrypt export and of each engine, side
// by side with OpenSSL's table DES (DES_set_key_unchecked + DES_ecb_encrypt,
// one core) in the same run. Each figure is the median of five runs, the
// runs of the compared functions interleaved, each timed by the process's
// CPU time (std::clock), so that time the machine gives to other programs
// while it runs is not counted. Prints figures and ratios; judges nothing. bench/des/run builds it and runs it on one core.
//   bench_des [seconds per measurement, default 0.4]
#include <openssl/des.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "des.h"
#include "pexan.h"

namespace {

double g_seconds = 0.4;
volatile uint8_t g_sink;

// Calls per second of CPU time of fn(i), over about `seconds` of it.
template <class Fn>
double rate_once(Fn &fn, double seconds) {
    size_t calls = 0, batch = 1;
    const std::clock_t start = std::clock();
    double elapsed = 0;
    while (elapsed < seconds) {
        for (size_t i = 0; i < batch; ++i) fn(calls + i);
        calls += batch;
        batch *= 2;
        elapsed = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    }
    return static_cast<double>(calls) / elapsed;
}

// The median of five runs of each, the runs of the functions interleaved,
// so that a busy moment of the machine hits all of them alike.
constexpr int kRuns = 5;
template <class... Fn>
std::array<double, sizeof...(Fn)> rates(Fn... fn) {
    std::array<std::array<double, kRuns>, sizeof...(Fn)> all{};
    for (int run = 0; run < kRuns; ++run) {
        size_t k = 0;
        ((all[k++][run] = rate_once(fn, g_seconds / kRuns)), ...);
    }
    std::array<double, sizeof...(Fn)> median{};
    for (size_t k = 0; k < sizeof...(Fn); ++k) {
        std::sort(all[k].begin(), all[k].end());
        median[k] = all[k][kRuns / 2];
    }
    return median;
}
template <class Fn>
double rate(Fn fn) {
    return rates(fn)[0];
}

struct Buffers {
    uint8_t key[8] = {0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
    std::vector<uint8_t> in, out;
    explicit Buffers(size_t n) : in(n), out((n + 7) / 8 * 8) {
        for (size_t i = 0; i < n; ++i) in[i] = static_cast<uint8_t>(i * 131 + 7);
    }
};

// The measured calls. With `fresh_key` the key changes every call (ours
// makes its schedule each time; OpenSSL is given DES_set_key_unchecked each
// call likewise); without, the same key every call (ours reuses its cached
// schedule; OpenSSL still sets its key each call, or with `openssl_once`
// keeps one schedule, as a program holding it would).
struct OpenSslCall {
    Buffers b;
    size_t length;
    bool fresh_key, keep;
    DES_key_schedule ks{};
    explicit OpenSslCall(size_t n, bool fresh = true, bool openssl_once = false)
        : b(n), length(n), fresh_key(fresh), keep(openssl_once) {
        DES_set_key_unchecked(reinterpret_cast<const_DES_cblock *>(b.key), &ks);
    }
    void operator()(size_t i) {
        if (fresh_key) b.key[0] = static_cast<uint8_t>(i);
        if (!keep) DES_set_key_unchecked(reinterpret_cast<const_DES_cblock *>(b.key), &ks);
        for (size_t at = 0; at + 8 <= length; at += 8)
            DES_ecb_encrypt(reinterpret_cast<const_DES_cblock *>(b.in.data() + at),
                            reinterpret_cast<DES_cblock *>(b.out.data() + at), &ks, DES_ENCRYPT);
        b.in[0] ^= b.out[0];
    }
};

struct ExportCall {
    Buffers b;
    size_t length;
    bool dec, fresh_key;
    ExportCall(size_t n, bool d, bool fresh = true) : b(n), length(n), dec(d), fresh_key(fresh) {}
    void operator()(size_t i) {
        if (fresh_key) b.key[0] = static_cast<uint8_t>(i);
        (dec ? decrypt : encrypt)(b.key, b.in.data(), static_cast<uint16_t>(length), b.out.data());
        b.in[0] ^= b.out[0];
    }
};

struct EngineCall {
    Buffers b;
    size_t length;
    pexan::des::Path path;
    EngineCall(size_t n, pexan::des::Path p) : b(n), length(n), path(p) {}
    void operator()(size_t i) {
        b.key[0] = static_cast<uint8_t>(i);
        pexan::des::crypt(b.key, b.in.data(), length, b.out.data(), false, path);
        b.in[0] ^= b.out[0];
    }
};

double mbs(double calls, size_t length) { return calls * static_cast<double>(length) / 1e6; }

}  // namespace

int main(int argc, char **argv) {
    using pexan::des::Path;
    if (argc > 1) g_seconds = std::max(0.05, std::atof(argv[1]));
    const bool avx2 = pexan::des::available(Path::avx2), avx512 = pexan::des::available(Path::avx512);
    std::printf("bench_des: single DES ECB, one core, median of %d runs; AVX2 engine %s, AVX-512 engine %s\n\n", kRuns,
                avx2 ? "available" : "not available", avx512 ? "available" : "not available");

    const auto big = rates(OpenSslCall(8000), ExportCall(8000, false), ExportCall(8000, true));
    const double o8000 = big[0], p8000 = big[1], d8000 = big[2];
    std::printf("8000-byte calls   OpenSSL %8.1f MB/s   ours %8.1f MB/s (decrypt %.1f)   ratio %.1fx\n",
                mbs(o8000, 8000), mbs(p8000, 8000), mbs(d8000, 8000), p8000 / o8000);
    const auto fresh = rates(OpenSslCall(8), ExportCall(8, false), ExportCall(8, true));
    std::printf("8-byte calls, fresh key each call:\n"
                "                  OpenSSL %8.2f M/s    ours %8.2f M/s (decrypt %.2f)   ratio %.2fx\n",
                fresh[0] / 1e6, fresh[1] / 1e6, fresh[2] / 1e6, fresh[1] / fresh[0]);
    const auto same = rates(OpenSslCall(8, false), ExportCall(8, false, false), ExportCall(8, true, false),
                            OpenSslCall(8, false, true));
    std::printf("8-byte calls, the same key every call:\n"
                "                  OpenSSL %8.2f M/s    ours %8.2f M/s (decrypt %.2f)   ratio %.2fx\n"
                "                  (OpenSSL keeping its schedule between calls: %.2f M/s, ratio %.2fx)\n\n",
                same[0] / 1e6, same[1] / 1e6, same[2] / 1e6, same[1] / same[0], same[3] / 1e6, same[1] / same[3]);

    std::printf("By engine, MB/s (fresh key each call):\n%8s %10s %10s %10s %10s %10s %10s\n", "bytes", "OpenSSL",
                "table", "bitslice64", "avx2", "avx512", "automatic");
    for (size_t length : {8, 16, 32, 64, 96, 128, 192, 256, 512, 1024, 2048, 4096, 8000, 16384, 65528}) {
        const auto r = rates(OpenSslCall(length), EngineCall(length, Path::table), EngineCall(length, Path::bitslice64),
                             EngineCall(length, avx2 ? Path::avx2 : Path::bitslice64),
                             EngineCall(length, avx512 ? Path::avx512 : Path::bitslice64), ExportCall(length, false));
        std::printf("%8zu %10.1f %10.1f %10.1f", length, mbs(r[0], length), mbs(r[1], length), mbs(r[2], length));
        for (int k : {3, 4}) {
            if ((k == 3 && avx2) || (k == 4 && avx512))
                std::printf(" %10.1f", mbs(r[k], length));
            else
                std::printf(" %10s", "-");
        }
        std::printf(" %10.1f\n", mbs(r[5], length));
    }

    // The figures behind the automatic choice (des.cpp, kCost*).
    pexan::des::TableKey ks;
    uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const double ks_rate = rate([&](size_t i) {
        key[0] = static_cast<uint8_t>(i);
        pexan::des::table_key(key, ks);
        g_sink = static_cast<uint8_t>(ks.round[15]);
    });
    Buffers one(8);
    const double block_rate = rate([&](size_t) {
        pexan::des::table_blocks(ks, false, one.in.data(), 8, one.out.data(), 1, false);
        one.in[0] ^= one.out[0];
    });
    using BatchFn = void (*)(const uint8_t *, bool, const uint8_t *, size_t, uint8_t *, size_t);
    auto batch_rate = [&](BatchFn fn, size_t blocks) {
        Buffers b(8 * blocks);
        return rate([&](size_t) {
            fn(key, false, b.in.data(), b.in.size(), b.out.data(), blocks);
            b.in[0] ^= b.out[0];
        });
    };
    std::printf("\nCosts: table key schedule %.0f ns, table block %.0f ns, 64-bit batch %.0f ns", 1e9 / ks_rate,
                1e9 / block_rate, 1e9 / batch_rate(pexan::des::bs64_batch, pexan::des::kBs64Blocks));
    if (avx2) std::printf(", AVX2 batch %.0f ns", 1e9 / batch_rate(pexan::des::avx2_batch, pexan::des::kAvx2Blocks));
    if (avx512)
        std::printf(", AVX-512 batch %.0f ns", 1e9 / batch_rate(pexan::des::avx512_batch, pexan::des::kAvx512Blocks));
    std::printf("\n\nRatios: 8000-byte calls %.1fx OpenSSL, 8-byte calls %.2fx (fresh key), %.2fx (same key)\n",
                p8000 / o8000, fresh[1] / fresh[0], same[1] / same[0]);
    return 0;
}
