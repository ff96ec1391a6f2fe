// Generator of the gate networks for the bit-sliced DES S-boxes.
//
// Not part of the build; run by hand when the circuits are to be redone:
//   g++ -std=c++20 -O2 -o gen library/cipher/tools/gen_sbox_circuits.cpp
//   ./gen [trials] > library/cipher/des_sbox_circuits.h
// The shipped header is `./gen 2500` (about 13 minutes on one core; the seed
// is fixed, so the same standard library gives the same circuits).
//
// Each S-box output bit is a function of six inputs, held as a 64-bit truth
// table. A circuit is built by splitting a function on one input v into the
// half where v is 0 and the half where v is 1: F = F0 ^ (v & G), where F0 only
// has to be right where v = 0 and G only where v = 1 (don't-care elsewhere),
// or the mirror form F = F1 ^ (G & ~v). Before splitting, every gate already
// built for this S-box (inputs, earlier outputs and their parts) is tried, on
// its own, negated, combined in pairs by AND, OR, XOR and AND-NOT, and then
// as x op (y op z), so the four outputs share gates. The split variable and the order of the outputs
// are chosen at random; the smallest circuit of many trials is kept.
// The truth tables come from des_tables.h, i.e. from FIPS 46-3.
#include "../des_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

enum Op { IN, AND, OR, XOR, ANDN, NOT };  // ANDN: a & ~b

struct Gate {
    uint64_t tt;
    Op op;
    int a, b;
};

struct Circuit {
    std::vector<Gate> g;
    int out[4] = {-1, -1, -1, -1};
    int cost() const { return static_cast<int>(g.size()) - 6; }
    int add(Op op, int a, int b) {
        uint64_t t = 0;
        const uint64_t x = g[a].tt, y = b >= 0 ? g[b].tt : 0;
        switch (op) {
            case AND: t = x & y; break;
            case OR: t = x | y; break;
            case XOR: t = x ^ y; break;
            case ANDN: t = x & ~y; break;
            case NOT: t = ~x; break;
            case IN: break;
        }
        g.push_back({t, op, a, b});
        return static_cast<int>(g.size()) - 1;
    }
};

uint64_t input_tt(int v) {  // input v = b(v+1); b1 is the top bit of x
    uint64_t t = 0;
    for (unsigned x = 0; x < 64; ++x)
        if ((x >> (5 - v)) & 1) t |= uint64_t{1} << x;
    return t;
}

// A gate already there, or one more gate from one or two that are.
bool use_reuse2 = true;

int reuse(Circuit &c, uint64_t T, uint64_t M) {
    const int n = static_cast<int>(c.g.size());
    for (int i = 0; i < n; ++i)
        if (((c.g[i].tt ^ T) & M) == 0) return i;
    for (int i = 0; i < n; ++i)
        if (((~c.g[i].tt ^ T) & M) == 0) return c.add(NOT, i, -1);
    for (int i = 0; i < n; ++i) {
        const uint64_t x = c.g[i].tt;
        for (int j = i + 1; j < n; ++j) {
            const uint64_t y = c.g[j].tt;
            if ((((x & y) ^ T) & M) == 0) return c.add(AND, i, j);
            if ((((x | y) ^ T) & M) == 0) return c.add(OR, i, j);
            if ((((x ^ y) ^ T) & M) == 0) return c.add(XOR, i, j);
            if ((((x & ~y) ^ T) & M) == 0) return c.add(ANDN, i, j);
            if ((((y & ~x) ^ T) & M) == 0) return c.add(ANDN, j, i);
        }
    }
    return -1;
}

// Two more gates: op1(x, op2(y, z)) with x, y, z already there.
int reuse2(Circuit &c, uint64_t T, uint64_t M) {
    const int n = static_cast<int>(c.g.size());
    std::vector<std::pair<uint64_t, int>> masked(n);
    for (int i = 0; i < n; ++i) masked[i] = {c.g[i].tt & M, i};
    std::sort(masked.begin(), masked.end());
    const Op ops[] = {AND, OR, XOR, ANDN, ANDN};
    for (int j = 0; j < n; ++j)
        for (int k = j + 1; k < n; ++k)
            for (int o = 0; o < 5; ++o) {
                const uint64_t y = c.g[j].tt, z = c.g[k].tt;
                uint64_t h = 0;
                switch (o) {
                    case 0: h = y & z; break;
                    case 1: h = y | z; break;
                    case 2: h = y ^ z; break;
                    case 3: h = y & ~z; break;
                    case 4: h = z & ~y; break;
                }
                auto make_h = [&] { return o == 4 ? c.add(ANDN, k, j) : c.add(ops[o], j, k); };
                // x ^ h == T: look x up.
                const uint64_t want = (T ^ h) & M;
                auto it = std::lower_bound(masked.begin(), masked.end(), std::make_pair(want, -1));
                if (it != masked.end() && it->first == want) return c.add(XOR, it->second, make_h());
                for (int i = 0; i < n; ++i) {
                    const uint64_t x = c.g[i].tt;
                    if ((((x & h) ^ T) & M) == 0) return c.add(AND, i, make_h());
                    if ((((x | h) ^ T) & M) == 0) return c.add(OR, i, make_h());
                    if ((((x & ~h) ^ T) & M) == 0) return c.add(ANDN, i, make_h());
                    if ((((h & ~x) ^ T) & M) == 0) { const int hh = make_h(); return c.add(ANDN, hh, i); }
                }
            }
    return -1;
}

int synth(Circuit &c, uint64_t T, uint64_t M, unsigned avail, std::mt19937_64 &rng) {
    if (int r = reuse(c, T, M); r >= 0) return r;
    if (use_reuse2)
        if (int r = reuse2(c, T, M); r >= 0) return r;
    // Variables that still split the care set.
    int cand[6], nc = 0;
    for (int v = 0; v < 6; ++v) {
        if (!((avail >> v) & 1)) continue;
        const uint64_t xv = c.g[v].tt;
        if ((M & xv) && (M & ~xv)) cand[nc++] = v;
    }
    if (nc == 0) { std::fprintf(stderr, "no split left\n"); std::exit(1); }
    const int v = cand[rng() % nc];
    const uint64_t xv = c.g[v].tt;
    const unsigned rest = avail & ~(1u << v);
    if (rng() & 1) {  // F = F0 ^ (v & G)
        const int f0 = synth(c, T, M & ~xv, rest, rng);
        const int g = synth(c, T ^ c.g[f0].tt, M & xv, rest, rng);
        return c.add(XOR, f0, c.add(AND, g, v));
    }
    // F = F1 ^ (G & ~v)
    const int f1 = synth(c, T, M & xv, rest, rng);
    const int g = synth(c, T ^ c.g[f1].tt, M & ~xv, rest, rng);
    return c.add(XOR, f1, c.add(ANDN, g, v));
}

// Drop gates no output needs.
Circuit prune(const Circuit &c) {
    std::vector<bool> live(c.g.size(), false);
    for (int o : c.out) live[o] = true;
    for (int i = static_cast<int>(c.g.size()) - 1; i >= 6; --i)
        if (live[i]) {
            live[c.g[i].a] = true;
            if (c.g[i].b >= 0) live[c.g[i].b] = true;
        }
    Circuit r;
    std::vector<int> map(c.g.size(), -1);
    for (int i = 0; i < static_cast<int>(c.g.size()); ++i) {
        if (i >= 6 && !live[i]) continue;
        Gate g = c.g[i];
        if (i >= 6) {
            g.a = map[g.a];
            if (g.b >= 0) g.b = map[g.b];
        }
        map[i] = static_cast<int>(r.g.size());
        r.g.push_back(g);
    }
    for (int k = 0; k < 4; ++k) r.out[k] = map[c.out[k]];
    return r;
}

Circuit best_for(int s, int trials, std::mt19937_64 &rng) {
    uint64_t target[4] = {};
    for (unsigned x = 0; x < 64; ++x)
        for (int k = 0; k < 4; ++k)
            if ((pexan::des::tables::sbox(s, x) >> (3 - k)) & 1) target[k] |= uint64_t{1} << x;
    Circuit best;
    int best_cost = 1 << 30;
    for (int t = 0; t < trials; ++t) {
        Circuit c;
        for (int v = 0; v < 6; ++v) c.g.push_back({input_tt(v), IN, v, -1});
        int order[4] = {0, 1, 2, 3};
        std::shuffle(order, order + 4, rng);
        for (int k : order) c.out[k] = synth(c, target[k], ~uint64_t{0}, 63u, rng);
        Circuit p = prune(c);
        if (p.cost() < best_cost) {
            best_cost = p.cost();
            best = p;
        }
    }
    for (int k = 0; k < 4; ++k)
        if (best.g[best.out[k]].tt != target[k]) { std::fprintf(stderr, "wrong\n"); std::exit(1); }
    return best;
}

std::string name(int i) {
    if (i < 6) return "a" + std::to_string(i + 1);
    return "t" + std::to_string(i);
}

}  // namespace

int main(int argc, char **argv) {
    const int trials = argc > 1 ? std::atoi(argv[1]) : 2500;
    std::mt19937_64 rng(20240611);
    std::printf(
        "// Generated by tools/gen_sbox_circuits.cpp (./gen %d) from the S-boxes of FIPS 46-3\n"
        "// (des_tables.h); do not edit. Each function computes one S-box of DES as\n"
        "// a network of AND, OR, XOR, AND-NOT and NOT on bit-slice words: input\n"
        "// a1..a6 is S-box input bit 1..6 (a1 the row's high bit), output o1..o4 is\n"
        "// S-box output bit 1..4 (o1 the most significant) and is XORed into its\n"
        "// destination. V needs &, |, ^, ~ and andnot(x, y) = x & ~y.\n"
        "// Include only inside an unnamed namespace.\n\n",
        trials);
    int total = 0;
    for (int s = 0; s < 8; ++s) {
        const Circuit c = best_for(s, trials, rng);
        total += c.cost();
        std::fprintf(stderr, "S%d: %d gates\n", s + 1, c.cost());
        std::printf("// S%d: %d gates\n", s + 1, c.cost());
        std::printf("template <class V>\ninline void sbox%d(V a1, V a2, V a3, V a4, V a5, V a6, V &o1, V &o2, V &o3, V &o4) {\n", s + 1);
        for (int i = 6; i < static_cast<int>(c.g.size()); ++i) {
            const Gate &g = c.g[i];
            const std::string x = name(g.a), y = g.b >= 0 ? name(g.b) : "";
            std::string e;
            switch (g.op) {
                case AND: e = x + " & " + y; break;
                case OR: e = x + " | " + y; break;
                case XOR: e = x + " ^ " + y; break;
                case ANDN: e = "andnot(" + x + ", " + y + ")"; break;
                case NOT: e = "~" + x; break;
                case IN: break;
            }
            std::printf("    const V %s = %s;\n", name(i).c_str(), e.c_str());
        }
        for (int k = 0; k < 4; ++k) std::printf("    o%d ^= %s;\n", k + 1, name(c.out[k]).c_str());
        std::printf("}\n\n");
    }
    std::fprintf(stderr, "total %d, average %.1f\n", total, total / 8.0);
    std::printf("// Total %d gates, %.1f per S-box.\n", total, total / 8.0);
}
