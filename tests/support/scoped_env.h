// Sets (or removes) an environment variable of this process for the lifetime
// of an object, as the library and the CH375 stand-in read it.
#pragma once

#include <optional>
#include <string>

namespace pexan::test {

// The variable as the code under test sees it; nothing when unset. One
// implementation per system (the Windows one goes through the Win32
// environment, which the C run time's copy does not follow).
std::optional<std::string> env_variable(const char* name);
// Sets the variable, or removes it given nullptr.
void set_env_variable(const char* name, const char* value);

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    // Given nullptr, removes the variable.
    ScopedEnv(const char* name, const char* value);
    // Removes the variable.
    explicit ScopedEnv(const char* name);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace pexan::test
