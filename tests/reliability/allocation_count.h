// Counts the C++ heap allocations of the whole process that are alive, by
// replacing the global operator new and delete in the program that links
// allocation_count.cpp. Lets a soak tell whether a step keeps memory.
#pragma once

namespace pexan::reliability {

long live_allocations();

}  // namespace pexan::reliability
