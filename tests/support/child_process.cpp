/*
 * Starts child processes with posix_spawnp, sends their output where the caller asks, and collects
 * them with waitpid. A pid from startProcess should go to either waitForExit or stopProcess, once,
 * because each of them reaps the child.
 */
#include "child_process.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

void redirect(posix_spawn_file_actions_t &actions, const ChildOutput &output, int target)
{
    // A descriptor wins over a path; with neither, the child inherits the test's own stream.
    if (output.fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, output.fd, target);
    else if (!output.path.empty())
        // O_NOCTTY: the path may be a pty, which must not become the child's terminal.
        posix_spawn_file_actions_addopen(&actions, target, output.path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0644);
}

} // namespace

pid_t startProcess(const std::vector<std::string> &args, const ChildOutput &out,
                   const ChildOutput &err)
{
    if (args.empty())
        return -1;
    std::vector<char *> argv;
    for (const std::string &arg : args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    // The array must end in a null pointer; the others borrow the strings in args, which outlive
    // the call.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    redirect(actions, out, STDOUT_FILENO);
    redirect(actions, err, STDERR_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number directly, and pid counts only when that is 0.
    return rc == 0 ? pid : -1;
}

int waitForExit(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void stopProcess(pid_t pid)
{
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}
