#include "detect.h"

#include "at45d041.h"
#include "eeprom.h"
#include "pexan.h"
#include "sle4428.h"
#include "sle4442.h"

namespace pexan {
namespace {

struct FamilyTest {
    int16_t result;
    int16_t (*test)(Transport&);
};

// The SLE headers are plain reads and go first; the EEPROM tests write (and
// restore) a byte, so they come last, largest first.
constexpr FamilyTest kTests[] = {
    {0x33, sle4428_check},
    {0x35, sle4442_check},
    {0x0B, at45_check_status},
    {7, [](Transport& t) { return eeprom_check(t, 0x07); }},
    {6, [](Transport& t) { return eeprom_check(t, 0x06); }},
    {5, [](Transport& t) { return eeprom_check(t, 0x05); }},
    {4, [](Transport& t) { return eeprom_check(t, 0x04); }},
    {3, [](Transport& t) { return eeprom_check(t, 0x03); }},
    {2, [](Transport& t) { return eeprom_check(t, 0x02); }},
    {1, [](Transport& t) { return eeprom_check(t, 0x01); }},
};

}  // namespace

int16_t detect_card_type(Transport& t, const std::function<void()>& power_off) {
    for (const FamilyTest& family : kTests) {
        power_off();
        if (family.test(t) == 0) return family.result;
    }
    power_off();
    return 0;
}

}  // namespace pexan

extern "C" {

PEXAN_API int16_t PEXAN_CALL check_cardtype(int16_t device) {
    return pexan::detect_card_type(pexan::card_transport(), [device] { (void)power_off(device); });
}

}  // extern "C"
