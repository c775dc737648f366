#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Where a child's standard output or error goes: the test's own (the
// default), a file made or emptied at path, or an open descriptor.
struct ChildOutput {
    std::string path;
    int fd = -1;
};

// Starts args[0], looked up on PATH when it names no folder, with args; its
// output and error go where asked. -1 when it could not be started.
pid_t startProcess(const std::vector<std::string> &args, const ChildOutput &out = {},
                   const ChildOutput &err = {});

// Waits for the child to end: its exit status, or -1 when a signal ended it.
int waitForExit(pid_t pid);

// Ends the child and waits for it, so no zombie outlives the test.
void stopProcess(pid_t pid);
