#pragma once
// Hides, in prepare_handover_<system>.cpp, how the system runs one program in place of another.

#include <string>

// Runs `displayctl prepare` as the program displayctl-prepare, with the
// arguments after "prepare" (argv[2] on). Returns only when that fails,
// with the failure status, having said why on stderr.
int handOverToPrepare(char **argv);

// The system's side.
// Whether path is a regular file that the user may run.
bool isExecutableFile(const std::string &path);
// Runs file in place of this program, with arguments (its argv, ended by
// nullptr). Returns only when it can't, with the errno value of the failure.
int runInstead(const std::string &file, char **arguments);
