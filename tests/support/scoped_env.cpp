/*
 * Remembers the variable's value at construction. On destruction it puts that value back, or
 * removes the variable if it was unset.
 */
#include "scoped_env.h"

namespace pexan::test {

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name), old_(env_variable(name)) {
    set_env_variable(name, value);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}

ScopedEnv::ScopedEnv(const char* name) : ScopedEnv(name, static_cast<const char*>(nullptr)) {}

ScopedEnv::~ScopedEnv() { set_env_variable(name_.c_str(), old_ ? old_->c_str() : nullptr); }

}  // namespace pexan::test
