/*
 * Environment access for Windows builds through the Win32 ANSI calls, asking for the size before
 * the value.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "scoped_env.h"

namespace pexan::test {

std::optional<std::string> env_variable(const char* name) {
    const DWORD size = ::GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0) return std::nullopt;
    std::string value(size, '\0');
    const DWORD length = ::GetEnvironmentVariableA(name, value.data(), size);
    // On success the length excludes the terminator, so this trims it; a value grown meanwhile
    // gives an empty string.
    value.resize(length < size ? length : 0);
    return value;
}

void set_env_variable(const char* name, const char* value) { ::SetEnvironmentVariableA(name, value); }

}  // namespace pexan::test
