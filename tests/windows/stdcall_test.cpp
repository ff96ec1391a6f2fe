// Pexan.dll as a program that loads it at run time calls it: found by name
// with LoadLibrary and GetProcAddress, each export called through a pointer
// of the header's type, many times, with the stack pointer read before and
// after every call. On 32-bit Windows the header says __stdcall (the callee
// removes its arguments); a DLL built with another convention, or with
// arguments of other sizes, leaves the stack pointer moved. This program
// does not import Pexan.dll, so nothing but the header decides the call.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "export_names.h"
#include "pexan.h"

namespace {

constexpr int kCallsPerExport = 1000;

#if defined(__i386__)
#define PEXAN_READ_SP(v) asm volatile("movl %%esp, %0" : "=r"(v) : : "memory")
#define PEXAN_WRITE_SP(v) asm volatile("movl %0, %%esp" : : "r"(v) : "memory")
#elif defined(__x86_64__)
#define PEXAN_READ_SP(v) asm volatile("movq %%rsp, %0" : "=r"(v) : : "memory")
#define PEXAN_WRITE_SP(v) asm volatile("movq %0, %%rsp" : : "r"(v) : "memory")
#endif

// Calls fn(args...) and returns how far the stack pointer moved across the
// call (0 when caller and callee agree). A moved pointer is put back so
// that this frame still returns.
template <typename Fn, typename... Args>
__attribute__((noinline)) long stack_shift(Fn* fn, Args... args) {
    uintptr_t before = 0;
    uintptr_t after = 0;
    PEXAN_READ_SP(before);
    fn(args...);
    PEXAN_READ_SP(after);
    if (after != before) PEXAN_WRITE_SP(before);
    return static_cast<long>(after - before);
}

// Arguments that need no reader: with no link open every reader and card
// call fails at once, and COM9 does not exist in the test prefix.
uint8_t g_bytes[2048];
char g_text[64];
int16_t g_flag;
const uint8_t g_key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr int16_t kMissingCom = 8;

using Call = long (*)(FARPROC);

// GetProcAddress's result as the header's pointer type.
template <typename Fn>
Fn* as(FARPROC p) {
    return reinterpret_cast<Fn*>(reinterpret_cast<void (*)()>(p));
}

struct Case {
    const char* name;
    Call call;
};

// One case per export: its name, and its call through the header's type.
#define PEXAN_CASE(fn, ...) \
    Case { #fn, [](FARPROC p) { return stack_shift(as<decltype(fn)>(p) __VA_OPT__(, ) __VA_ARGS__); } }
#define PEXAN_RW(prefix)                                                                 \
    PEXAN_CASE(read_##prefix, int16_t{0}, uint16_t{0}, int16_t{16}, g_bytes),            \
        PEXAN_CASE(write_##prefix, int16_t{0}, uint16_t{0}, int16_t{16}, g_bytes),       \
        PEXAN_CASE(check_##prefix, int16_t{0})

const Case kCases[] = {
    PEXAN_CASE(open_reader, int16_t{0}, kMissingCom, int32_t{9600}),
    PEXAN_CASE(open_reader_path, int16_t{0}, "COM9", int32_t{9600}),
    PEXAN_CASE(close_reader),
    PEXAN_CASE(check_baud, kMissingCom, int16_t{0}),
    PEXAN_CASE(set_baud, int16_t{0}, int32_t{9600}),
    PEXAN_CASE(get_address),
    PEXAN_CASE(mod_address, int16_t{0}, int16_t{1}),
    PEXAN_CASE(dll_version, g_text),
    PEXAN_CASE(pexan_last_open_error, g_text, int32_t{sizeof g_text}),
    PEXAN_CASE(pexan_status_text, int{-7}),
    PEXAN_CASE(get_status, int16_t{0}, &g_flag),
    PEXAN_CASE(read_version, int16_t{0}, int16_t{18}, g_bytes),
    PEXAN_CASE(cmd_beep, int16_t{0}, int16_t{0}),
    PEXAN_CASE(power_on, int16_t{0}),
    PEXAN_CASE(power_off, int16_t{0}),
    PEXAN_CASE(eject_card, int16_t{0}),
    PEXAN_CASE(asc_hex, g_text, g_bytes, int32_t{2}),
    PEXAN_CASE(hex_asc, g_bytes, g_text, int32_t{4}),
    PEXAN_CASE(asc_asc, g_bytes, g_bytes + 64, uint32_t{16}),
    PEXAN_RW(42),
    PEXAN_CASE(write_42_hex, int16_t{0}, uint16_t{0}, int16_t{2}, g_text),
    PEXAN_CASE(readp_42, int16_t{0}, int16_t{4}, g_bytes),
    PEXAN_CASE(writep_42, int16_t{0}, uint16_t{0}, int16_t{4}, g_bytes),
    PEXAN_CASE(comp_key, int16_t{0}, int16_t{3}, g_bytes),
    PEXAN_CASE(comp_key_hex, int16_t{0}, int16_t{3}, g_text),
    PEXAN_CASE(modify_key, int16_t{0}, int16_t{3}, g_bytes),
    PEXAN_CASE(modify_key_hex, int16_t{0}, int16_t{3}, g_text),
    PEXAN_CASE(read_key, int16_t{0}, int16_t{3}, g_bytes),
    PEXAN_CASE(read_counter, int16_t{0}, &g_flag),
    PEXAN_RW(28),
    PEXAN_CASE(readp_28, int16_t{0}, uint16_t{0}, int16_t{16}, g_bytes),
    PEXAN_CASE(writep_28, int16_t{0}, uint16_t{0}, int16_t{16}, g_bytes),
    PEXAN_CASE(comp_key28, int16_t{0}, int16_t{2}, g_bytes),
    PEXAN_CASE(modify_key28, int16_t{0}, int16_t{2}, g_bytes),
    PEXAN_CASE(read_key28, int16_t{0}, int16_t{2}, g_bytes),
    PEXAN_CASE(read_counter28, int16_t{0}, &g_flag),
    PEXAN_RW(24c01a),
    PEXAN_RW(24c02),
    PEXAN_RW(24c04),
    PEXAN_RW(24c08),
    PEXAN_RW(24c16),
    PEXAN_RW(24c32),
    PEXAN_RW(24c64),
    PEXAN_CASE(read_45d041, int16_t{0}, uint16_t{0}, uint16_t{0}, int32_t{16}, g_bytes),
    PEXAN_CASE(write_45d041, int16_t{0}, uint16_t{0}, uint16_t{0}, int32_t{16}, g_bytes),
    PEXAN_CASE(readreg_45d041, int16_t{0}, g_bytes),
    PEXAN_CASE(check_45d041, int16_t{0}),
    PEXAN_CASE(check_cardtype, int16_t{0}),
    PEXAN_CASE(encrypt, g_key, g_bytes, uint16_t{64}, g_bytes + 256),
    PEXAN_CASE(decrypt, g_key, g_bytes + 256, uint16_t{64}, g_bytes + 512),
};

class LoadedByName : public ::testing::Test {
protected:
    void SetUp() override {
        dll_ = ::LoadLibraryA("Pexan.dll");
        ASSERT_NE(dll_, nullptr) << "LoadLibrary failed: " << ::GetLastError();
    }
    void TearDown() override {
        if (dll_) ::FreeLibrary(dll_);
    }
    FARPROC proc(const char* name) const { return ::GetProcAddress(dll_, name); }
    HMODULE dll_ = nullptr;
};

TEST_F(LoadedByName, EveryExportHasACase) {
    std::set<std::string> listed(std::begin(kExportNames), std::end(kExportNames));
    std::set<std::string> cased;
    for (const Case& c : kCases) cased.insert(c.name);
    EXPECT_EQ(cased, listed);
}

TEST_F(LoadedByName, StackPointerUnchangedAroundEveryCall) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const FARPROC p = proc(c.name);
        ASSERT_NE(p, nullptr) << "not exported under its plain name";
        long moved = 0;
        for (int i = 0; i < kCallsPerExport && moved == 0; ++i) {
            std::strcpy(g_text, "0a1b");  // asc_hex and the _hex calls upper-case it in place
            moved = c.call(p);
        }
        EXPECT_EQ(moved, 0) << "the stack pointer moved by " << moved << " bytes";
    }
}

// The arguments arrive in order and at their sizes, and results come back.
TEST_F(LoadedByName, ArgumentsAndResultsPassThrough) {
    auto dll_version_fn = as<decltype(dll_version)>(proc("dll_version"));
    auto hex_asc_fn = as<decltype(hex_asc)>(proc("hex_asc"));
    auto asc_hex_fn = as<decltype(asc_hex)>(proc("asc_hex"));
    auto open_fn = as<decltype(open_reader)>(proc("open_reader"));
    ASSERT_TRUE(dll_version_fn && hex_asc_fn && asc_hex_fn && open_fn);
    char version[19] = {};
    EXPECT_EQ(dll_version_fn(version), 0);
    EXPECT_STREQ(version, "PXCARDDLL--VER1.21");
    const uint8_t bytes[3] = {0xA5, 0x10, 0x0F};
    char text[8] = {};
    EXPECT_EQ(hex_asc_fn(bytes, text, 3), 0);
    EXPECT_STREQ(text, "A5100F");
    uint8_t back[3] = {};
    char lower[] = "a5100f";
    EXPECT_EQ(asc_hex_fn(lower, back, 3), 0);
    EXPECT_EQ(std::memcmp(back, bytes, 3), 0);
    EXPECT_EQ(open_fn(0, kMissingCom, 9600), PEXAN_E_OPEN);
}

#if defined(__i386__)
// The check itself: a callee that leaves its arguments on the stack, called
// through the header's __stdcall type, is caught.
extern "C" __attribute__((cdecl, noinline)) int16_t leaves_its_arguments(int16_t a, int16_t b, int32_t c) {
    return static_cast<int16_t>(a + b + c);
}

TEST(StackCheck, CatchesAConventionMismatch) {
    auto* volatile mismatched = reinterpret_cast<decltype(&open_reader)>(reinterpret_cast<void (*)()>(&leaves_its_arguments));
    EXPECT_EQ(stack_shift(mismatched, int16_t{1}, int16_t{2}, int32_t{3}), -12);
    auto* volatile matched = as<decltype(close_reader)>(reinterpret_cast<FARPROC>(::GetTickCount));
    EXPECT_EQ(stack_shift(matched), 0);
}
#endif

}  // namespace
