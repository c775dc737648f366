#pragma once

#include <QString>

#include <string>

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Every line on stderr starts with "displayctl: ", so a script's log says who spoke.
void writeError(const std::string &text);
// writeError, then the failure status.
int fail(const std::string &text);
void writeOut(const QString &text);

// The system's own words for an errno value, in the user's language when
// the system has it.
std::string systemReason(int error);
