/*
 * POSIX versions of the helpers declared in scoped_env.h: getenv reads a variable, setenv
 * overwrites it and unsetenv removes it.
 */
#include <cstdlib>

#include "scoped_env.h"

namespace pexan::test {

std::optional<std::string> env_variable(const char* name) {
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

void set_env_variable(const char* name, const char* value) {
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
}

}  // namespace pexan::test
