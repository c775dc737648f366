#pragma once

#include <string>

// Why the emulator's line was not opened, without words: the program says it
// in the user's language (lineFailureText).
struct LineFailure {
    enum class Step { Open, SetUp, CreatePty, NamePty };
    static constexpr int kSteps = int(Step::NamePty) + 1;

    Step step = Step::Open;
    std::string path; // the device, for Open and SetUp
    int error = 0;    // the system's errno value
};
