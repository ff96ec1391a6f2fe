// Generator of the gate networks for the bit-sliced DES S-boxes.
//
// Not part of the library; run by hand when the circuits are to be redone:
//   g++ -std=c++20 -O2 -o gen library/cipher/tools/gen_sbox_circuits.cpp
//   ./gen [trials] > library/cipher/des_sbox_circuits.h
//   ./gen --ternary library/cipher/des_sbox_circuits.h [trials] > library/cipher/des_sbox_lut3.h
// The shipped headers are `./gen 2500` (about 13 minutes on one core) and
// `./gen --ternary ... 1000` (about 10 seconds; the cipher tests run it and
// compare).
// The seeds are fixed, so the same standard library gives the same circuits.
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
#include <bitset>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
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

// ---- Three-input networks (for vpternlog) ----
//
// Two ways, the smaller network of the two kept for each S-box. First,
// folded from the two-input networks, read back from the header written
// above: a gate disappears into the gates that use it wherever each of them
// then still reads at most three signals, and the gate becomes one look-up of
// three inputs. Each "o ^= t" is a gate of its own (o its old value), so the
// last gate of an output folds into it. Gates are offered for folding in an
// order shuffled with a fixed seed; the fewest gates of many orders are kept.

struct Net {
    // Signals 0-5: a1..a6; 6-9: o1..o4 as they were; then the gates in the
    // header's order; the last four are o1..o4 ^= their gate.
    std::vector<Gate> g;
    std::vector<std::string> names;
};
constexpr int kFirstGate = 10;

using Leaves = std::bitset<128>;  // a set of signals

[[noreturn]] void bad_input(const std::string &line) {
    std::fprintf(stderr, "cannot read: %s\n", line.c_str());
    std::exit(1);
}

// The eight networks of a header written by this program.
std::vector<Net> read_networks(const char *path) {
    std::ifstream in(path);
    if (!in) bad_input(path);
    std::vector<Net> nets;
    std::string line;
    Net *net = nullptr;
    int out_gate[4] = {};
    auto index = [&](const std::string &name) {
        for (int i = 0; i < static_cast<int>(net->names.size()); ++i)
            if (net->names[i] == name) return i;
        bad_input(name);
    };
    while (std::getline(in, line)) {
        if (line.rfind("inline void sbox", 0) == 0) {
            nets.emplace_back();
            net = &nets.back();
            for (int i = 0; i < 6; ++i) net->names.push_back("a" + std::to_string(i + 1));
            for (int i = 0; i < 4; ++i) net->names.push_back("o" + std::to_string(i + 1));
            net->g.resize(kFirstGate, {0, IN, -1, -1});
            continue;
        }
        if (!net) continue;
        char lhs[16], x[16], y[16], op[4];
        if (std::sscanf(line.c_str(), " const V %15s = andnot(%15[^,], %15[^)]);", lhs, x, y) == 3) {
            net->g.push_back({0, ANDN, index(x), index(y)});
        } else if (std::sscanf(line.c_str(), " const V %15s = ~%15[^;];", lhs, x) == 2) {
            net->g.push_back({0, NOT, index(x), -1});
        } else if (std::sscanf(line.c_str(), " const V %15s = %15s %3s %15[^;];", lhs, x, op, y) == 4) {
            const Op o = op[0] == '&' ? AND : op[0] == '|' ? OR : op[0] == '^' ? XOR : IN;
            if (o == IN) bad_input(line);
            net->g.push_back({0, o, index(x), index(y)});
        } else if (std::sscanf(line.c_str(), " o%15[0-9] ^= %15[^;];", lhs, x) == 2) {
            out_gate[std::atoi(lhs) - 1] = index(x);
            if (lhs[0] == '4') {
                for (int k = 0; k < 4; ++k) net->g.push_back({0, XOR, 6 + k, out_gate[k]});
                net = nullptr;
            }
            continue;
        } else {
            continue;
        }
        net->names.push_back(lhs);
    }
    if (nets.size() != 8) bad_input(path);
    for (const Net &n : nets)
        if (n.g.size() > Leaves().size()) bad_input("a network too large");
    return nets;
}

// The signals each gate reads once the gates marked `folded` are inlined.
std::vector<Leaves> leaves_of(const Net &net, const std::vector<bool> &folded) {
    const size_t n = net.g.size();
    std::vector<Leaves> leaves(n);
    for (size_t i = 0; i < n; ++i) {
        const Gate &g = net.g[i];
        if (g.op == IN) continue;
        for (int c : {g.a, g.b}) {
            if (c < 0) continue;
            if (folded[c])
                leaves[i] |= leaves[c];
            else
                leaves[i].set(c);
        }
    }
    return leaves;
}

int count(const Leaves &l) { return static_cast<int>(l.count()); }

bool fits(const Net &net, const std::vector<bool> &folded) {
    const auto leaves = leaves_of(net, folded);
    for (size_t i = kFirstGate; i < net.g.size(); ++i)
        if (!folded[i] && count(leaves[i]) > 3) return false;
    return true;
}

std::vector<bool> fold(const Net &net, int trials, std::mt19937_64 &rng) {
    const int n = static_cast<int>(net.g.size());
    std::vector<int> order;
    for (int i = kFirstGate; i < n - 4; ++i) order.push_back(i);
    std::vector<bool> best;
    int best_kept = 1 << 30;
    for (int t = 0; t < trials; ++t) {
        std::shuffle(order.begin(), order.end(), rng);
        std::vector<bool> folded(n, false);
        for (bool changed = true; changed;) {
            changed = false;
            for (int i : order) {
                if (folded[i]) continue;
                folded[i] = true;
                if (fits(net, folded))
                    changed = true;
                else
                    folded[i] = false;
            }
        }
        const int kept = n - kFirstGate - static_cast<int>(std::count(folded.begin(), folded.end(), true));
        if (kept < best_kept) {
            best_kept = kept;
            best = folded;
        }
    }
    return best;
}

// Truth table (8 bits, vpternlog's order: bit 4a+2b+c) of gate i over its
// leaves; `leaf` gives each leaf its column (0xF0, 0xCC, 0xAA).
uint8_t table_of(const Net &net, const std::vector<bool> &folded, int i, const std::vector<int> &leaf) {
    if (i != -1 && leaf[i] >= 0) return static_cast<uint8_t>(leaf[i]);
    const Gate &g = net.g[i];
    const uint8_t x = table_of(net, folded, g.a, leaf);
    const uint8_t y = g.b >= 0 ? table_of(net, folded, g.b, leaf) : 0;
    switch (g.op) {
        case AND: return x & y;
        case OR: return x | y;
        case XOR: return x ^ y;
        case ANDN: return static_cast<uint8_t>(x & ~y);
        case NOT: return static_cast<uint8_t>(~x);
        case IN: break;
    }
    bad_input("input without a column");
}

struct Lut {
    uint8_t f;
    int in[3];
    int gate;     // the signal it makes
    int out = -1;  // or the output it XORs into (its old value is among the inputs)
};

uint64_t run_lut(const Lut &l, const std::vector<uint64_t> &v) {
    uint64_t r = 0;
    for (int m = 0; m < 8; ++m)
        if ((l.f >> m) & 1)
            r |= ((m & 4) ? v[l.in[0]] : ~v[l.in[0]]) & ((m & 2) ? v[l.in[1]] : ~v[l.in[1]]) &
                 ((m & 1) ? v[l.in[2]] : ~v[l.in[2]]);
    return r;
}

// Runs the look-ups on all 64 inputs, with the outputs' old values 0 and all
// ones, against S-box s.
void check(const std::vector<Lut> &luts, int s, const char *what) {
    for (uint64_t old : {uint64_t{0}, ~uint64_t{0}}) {
        int signals = kFirstGate;
        for (const Lut &l : luts) signals = std::max(signals, l.gate + 1);
        std::vector<uint64_t> v(signals, 0);
        for (int i = 0; i < 6; ++i) v[i] = input_tt(i);
        for (int k = 0; k < 4; ++k) v[6 + k] = old;
        uint64_t o[4] = {old, old, old, old};
        for (const Lut &l : luts) {
            const uint64_t r = run_lut(l, v);
            if (l.out >= 0)
                o[l.out] = r;
            else
                v[l.gate] = r;
        }
        for (int k = 0; k < 4; ++k) {
            uint64_t want = 0;
            for (unsigned x = 0; x < 64; ++x)
                if ((pexan::des::tables::sbox(s, x) >> (3 - k)) & 1) want |= uint64_t{1} << x;
            if (o[k] != (want ^ old)) { std::fprintf(stderr, "S%d: %s network wrong\n", s + 1, what); std::exit(1); }
        }
    }
}

// The kept gates as look-ups, in order, checked against the S-box.
std::vector<Lut> to_luts(const Net &net, const std::vector<bool> &folded, int s) {
    const int n = static_cast<int>(net.g.size());
    const auto leaves = leaves_of(net, folded);
    std::vector<Lut> luts;
    for (int i = kFirstGate; i < n; ++i) {
        if (folded[i]) continue;
        std::vector<int> leaf(n, -1), in;
        const uint8_t columns[3] = {0xF0, 0xCC, 0xAA};
        for (int j = 0; j < n; ++j)
            if (leaves[i][j]) {
                leaf[j] = columns[in.size()];
                in.push_back(j);
            }
        while (in.size() < 3) in.push_back(in.back());  // unused: the table ignores it
        const Gate &g = net.g[i];
        const uint8_t x = table_of(net, folded, g.a, leaf);
        const uint8_t y = g.b >= 0 ? table_of(net, folded, g.b, leaf) : 0;
        uint8_t f = 0;
        switch (g.op) {
            case AND: f = x & y; break;
            case OR: f = x | y; break;
            case XOR: f = x ^ y; break;
            case ANDN: f = static_cast<uint8_t>(x & ~y); break;
            case NOT: f = static_cast<uint8_t>(~x); break;
            case IN: break;
        }
        luts.push_back({f, {in[0], in[1], in[2]}, i, i >= n - 4 ? i - (n - 4) : -1});
    }
    check(luts, s, "folded");
    return luts;
}

// ---- Three-input networks made directly ----
//
// The same splitting as for two inputs, with three-input gates: a function is
// first looked for as a gate already there, or as one gate on any three that
// are (any function of them where it matters); else it is split on an input
// v as v ? F1 : F0, F0 ^ (v & G) or F1 ^ (~v & G), one gate each, the halves
// made the same way. The XOR into each output is one more gate, unless the
// output's last gate reads at most two signals and nothing else reads it.

struct Maker {
    std::vector<uint64_t> tt;  // signals 0-5 the inputs, then the gates
    std::vector<Lut> luts;
    int add(uint8_t f, int a, int b, int c) {
        const int at = static_cast<int>(tt.size());
        luts.push_back({f, {a, b, c}, at});
        tt.push_back(run_lut(luts.back(), tt));
        return at;
    }
};

// One gate computing T where M is set from the signals a, b, c, if there is.
bool lut_for(uint64_t a, uint64_t b, uint64_t c, uint64_t T, uint64_t M, uint8_t &f) {
    f = 0;
    for (int m = 0; m < 8; ++m) {
        const uint64_t sel = ((m & 4) ? a : ~a) & ((m & 2) ? b : ~b) & ((m & 1) ? c : ~c) & M;
        if ((sel & T) && (sel & ~T)) return false;
        if (sel & T) f = static_cast<uint8_t>(f | (1 << m));
    }
    return true;
}

int reuse3(Maker &mk, uint64_t T, uint64_t M) {
    const int n = static_cast<int>(mk.tt.size());
    for (int i = 0; i < n; ++i)
        if (((mk.tt[i] ^ T) & M) == 0) return i;
    uint8_t f;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (lut_for(mk.tt[i], mk.tt[j], mk.tt[j], T, M, f)) return mk.add(f, i, j, j);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            for (int k = j + 1; k < n; ++k)
                if (lut_for(mk.tt[i], mk.tt[j], mk.tt[k], T, M, f)) return mk.add(f, i, j, k);
    return -1;
}

int synth3(Maker &mk, uint64_t T, uint64_t M, unsigned avail, std::mt19937_64 &rng) {
    if (int r = reuse3(mk, T, M); r >= 0) return r;
    int cand[6], nc = 0;
    for (int v = 0; v < 6; ++v)
        if (((avail >> v) & 1) && (M & mk.tt[v]) && (M & ~mk.tt[v])) cand[nc++] = v;
    if (nc == 0) { std::fprintf(stderr, "no split left\n"); std::exit(1); }
    const int v = cand[rng() % nc];
    const uint64_t xv = mk.tt[v];
    const unsigned rest = avail & ~(1u << v);
    switch (rng() % 3) {
        case 0: {  // v ? F1 : F0
            const int f1 = synth3(mk, T, M & xv, rest, rng);
            const int f0 = synth3(mk, T, M & ~xv, rest, rng);
            return mk.add(0xCA, v, f1, f0);
        }
        case 1: {  // F0 ^ (v & G)
            const int f0 = synth3(mk, T, M & ~xv, rest, rng);
            const int g = synth3(mk, T ^ mk.tt[f0], M & xv, rest, rng);
            return mk.add(0x6A, v, g, f0);
        }
        default: {  // F1 ^ (~v & G)
            const int f1 = synth3(mk, T, M & xv, rest, rng);
            const int g = synth3(mk, T ^ mk.tt[f1], M & ~xv, rest, rng);
            return mk.add(0xA6, v, g, f1);
        }
    }
}

// Signals numbered as in a folded network: 0-5 inputs, 6-9 the outputs' old
// values, gates from kFirstGate.
std::vector<Lut> made_network(int s, int trials, std::mt19937_64 &rng) {
    uint64_t target[4] = {};
    for (unsigned x = 0; x < 64; ++x)
        for (int k = 0; k < 4; ++k)
            if ((pexan::des::tables::sbox(s, x) >> (3 - k)) & 1) target[k] |= uint64_t{1} << x;
    std::vector<Lut> best;
    for (int t = 0; t < trials; ++t) {
        Maker mk;
        for (int v = 0; v < 6; ++v) mk.tt.push_back(input_tt(v));
        int order[4] = {0, 1, 2, 3}, out[4];
        std::shuffle(order, order + 4, rng);
        for (int k : order) out[k] = synth3(mk, target[k], ~uint64_t{0}, 63u, rng);
        // Keep what the outputs need; count the readers of each gate.
        const int n = static_cast<int>(mk.tt.size());
        std::vector<int> readers(n, 0);
        std::vector<bool> live(n, false);
        for (int k = 0; k < 4; ++k) live[out[k]] = true;
        for (int i = n - 1; i >= 6; --i)
            if (live[i]) {
                const Lut &l = mk.luts[i - 6];
                for (int j = 0; j < 3; ++j)
                    if (j == 0 || l.in[j] != l.in[j - 1]) {
                        live[l.in[j]] = true;
                        ++readers[l.in[j]];
                    }
            }
        for (int k = 0; k < 4; ++k) ++readers[out[k]];
        auto sig = [](int i) { return i < 6 ? i : i - 6 + kFirstGate; };
        std::vector<Lut> luts;
        std::vector<bool> folded_out(n, false);
        for (int i = 6; i < n; ++i) {
            if (!live[i]) continue;
            Lut l = mk.luts[i - 6];
            for (int &x : l.in) x = sig(x);
            l.gate = sig(i);
            int k = -1;
            for (int o = 0; o < 4; ++o)
                if (out[o] == i) k = o;
            const bool two = l.in[1] == l.in[2];
            if (k >= 0 && readers[i] == 1 && two && i >= 6) {
                // o ^ f(x, y): the old value as the first input.
                const uint8_t g = l.f;
                uint8_t f = 0;
                for (int m = 0; m < 8; ++m) {
                    const int o = (m >> 2) & 1, x = (m >> 1) & 1, y = m & 1;
                    const int inner = (g >> ((x << 2) | (y << 1) | y)) & 1;
                    if (o ^ inner) f = static_cast<uint8_t>(f | (1 << m));
                }
                luts.push_back({f, {6 + k, l.in[0], l.in[1]}, 6 + k, k});
                folded_out[i] = true;
                continue;
            }
            luts.push_back(l);
        }
        for (int k = 0; k < 4; ++k)
            if (!folded_out[out[k]]) luts.push_back({0x3C, {6 + k, sig(out[k]), sig(out[k])}, 6 + k, k});
        if (best.empty() || luts.size() < best.size()) best = luts;
    }
    check(best, s, "made");
    return best;
}

int ternary_main(const char *two_input_header, int trials) {
    const auto nets = read_networks(two_input_header);
    std::mt19937_64 rng(20261217);
    std::printf(
        "// Generated by tools/gen_sbox_circuits.cpp (./gen --ternary des_sbox_circuits.h %d)\n"
        "// from the S-boxes of FIPS 46-3 and the two-input networks of\n"
        "// des_sbox_circuits.h (folded or made anew, whichever is smaller);\n"
        "// do not edit. Each function computes one S-box of DES with look-ups of three inputs,\n"
        "// lut<F>(x, y, z) = bit 4x+2y+z of F (vpternlog's order), on bit-slice\n"
        "// words; inputs and outputs as in des_sbox_circuits.h, each output\n"
        "// XORed into its destination by its last look-up. lut<F> on any word\n"
        "// type is below; a wider word brings its own one-instruction form.\n"
        "// Include only inside an unnamed namespace.\n\n"
        "// Any F on words with &, | and ~: the OR of the minterms F holds.\n"
        "template <unsigned F, class V>\n"
        "inline V lut(V x, V y, V z) {\n"
        "    V r = x & ~x;\n"
        "    for (unsigned m = 0; m < 8; ++m)\n"
        "        if ((F >> m) & 1) r = r | (((m & 4) ? x : ~x) & ((m & 2) ? y : ~y) & ((m & 1) ? z : ~z));\n"
        "    return r;\n"
        "}\n\n"
        "namespace lut3 {\n\n",
        trials);
    int total = 0, total2 = 0;
    for (int s = 0; s < 8; ++s) {
        const Net &net = nets[s];
        const auto folded = to_luts(net, fold(net, trials, rng), s);
        const auto made = made_network(s, trials, rng);
        std::fprintf(stderr, "S%d: folded %zu, made %zu\n", s + 1, folded.size(), made.size());
        const auto &luts = made.size() < folded.size() ? made : folded;
        const int n = static_cast<int>(net.g.size());
        const int two = n - kFirstGate - 4;  // the two-input count leaves out the outputs' XORs
        total += static_cast<int>(luts.size());
        total2 += two;
        std::fprintf(stderr, "S%d: %zu three-input gates (two-input: %d, and 4 XORs into the outputs)\n", s + 1,
                     luts.size(), two);
        std::printf("// S%d: %zu gates, the outputs' XORs included\n", s + 1, luts.size());
        std::printf("template <class V>\ninline void sbox%d(V a1, V a2, V a3, V a4, V a5, V a6, V &o1, V &o2, V &o3, V &o4) {\n", s + 1);
        std::vector<std::string> name(net.names);
        for (const Lut &l : luts) name.resize(std::max(name.size(), static_cast<size_t>(l.gate + 1)));
        int next = 1;
        for (const Lut &l : luts) {
            std::string call = "lut<0x";
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", l.f);
            call += std::string(hex) + ">(" + name[l.in[0]] + ", " + name[l.in[1]] + ", " + name[l.in[2]] + ")";
            if (l.out >= 0) {
                std::printf("    o%d = %s;\n", l.out + 1, call.c_str());
                continue;
            }
            // Kept gates are numbered afresh in order.
            name[l.gate] = "u" + std::to_string(next++);
            std::printf("    const V %s = %s;\n", name[l.gate].c_str(), call.c_str());
        }
        std::printf("}\n\n");
    }
    std::fprintf(stderr, "total %d, average %.1f (two-input: %d and 32 XORs)\n", total, total / 8.0, total2);
    std::printf("}  // namespace lut3\n\n// Total %d gates, %.1f per S-box.\n", total, total / 8.0);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc > 2 && std::strcmp(argv[1], "--ternary") == 0)  // three-input networks (below)
        return ternary_main(argv[2], argc > 3 ? std::atoi(argv[3]) : 1000);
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
