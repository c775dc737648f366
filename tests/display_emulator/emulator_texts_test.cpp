// The emulator's words for why its line was not had: one for every step,
// the path where the step has one, the system's reason after it.
#include "emulator_texts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

namespace {

TEST(EmulatorTexts, EveryLineFailureHasItsOwnWords)
{
    struct Case {
        LineFailure failure;
        std::string said;
    };
    const std::string noFile = std::strerror(ENOENT);
    const Case cases[] = {
        {{LineFailure::Step::Open, "/dev/ttyUSB9", ENOENT}, "cannot open /dev/ttyUSB9: " + noFile},
        {{LineFailure::Step::SetUp, "/dev/pts/4", ENOTTY},
         std::string("cannot set up /dev/pts/4: ") + std::strerror(ENOTTY)},
        {{LineFailure::Step::CreatePty, {}, EMFILE},
         std::string("cannot create a pseudo-terminal: ") + std::strerror(EMFILE)},
        {{LineFailure::Step::NamePty, {}, EINVAL},
         std::string("cannot name the pseudo-terminal: ") + std::strerror(EINVAL)},
    };
    std::set<int> steps;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(lineFailureText(c.failure), c.said);
        steps.insert(int(c.failure.step));
    }
    EXPECT_EQ(int(steps.size()), LineFailure::kSteps) << "a step without a case here";
}

} // namespace
