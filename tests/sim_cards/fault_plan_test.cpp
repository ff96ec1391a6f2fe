// The simulator's fault queue: skips and counts, and faults meant for one command.
#include <gtest/gtest.h>

#include "faults.h"

namespace pexan::sim {
namespace {

// A parse failure is reported but still returns an empty plan, so the expectations that follow
// fail instead of the test stopping here.
FaultPlan plan_of(const std::string& line) {
    std::string error;
    const auto fault = parse_fault(line, &error);
    EXPECT_TRUE(fault.has_value()) << line << ": " << error;
    FaultPlan plan;
    if (fault) plan.add(*fault);
    return plan;
}

TEST(FaultPlan, SkipsThenSpoilsCountAnswersInARow) {
    // skip=1 lets the first answer through, count=2 spoils the next two whatever their command,
    // and then the plan is spent.
    FaultPlan plan = plan_of("badcheck skip=1 count=2");
    EXPECT_FALSE(plan.next(0x74));
    EXPECT_TRUE(plan.next(0x76));
    EXPECT_TRUE(plan.next(0x74));
    EXPECT_FALSE(plan.next(0x74));
}

TEST(FaultPlan, AFaultForOneCommandCountsOnlyItsAnswers) {
    FaultPlan plan = plan_of("badcheck on=79 skip=1");
    // With on=79, answers to other commands pass and do not count toward the skip.
    for (const uint8_t other : {uint8_t{0x74}, uint8_t{0x76}, uint8_t{0x7A}}) EXPECT_FALSE(plan.next(other));
    EXPECT_FALSE(plan.next(0x79)) << "skipped";
    EXPECT_FALSE(plan.next(0x7C));
    const auto fault = plan.next(0x79);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, FaultKind::BadCheck);
    EXPECT_TRUE(plan.empty());

    // on= takes exactly two hex digits; each of these must be refused with a reason.
    for (const char* bad : {"badcheck on=7", "badcheck on=7G", "badcheck on=179", "badcheck on"}) {
        std::string error;
        EXPECT_FALSE(parse_fault(bad, &error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace pexan::sim
