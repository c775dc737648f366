/*
 * Opens a port with retries and turns a failure into one message for the user. Each try first runs
 * the check and calls the attempt only when the check returned 0. A busy port or a permanent error
 * ends the loop at once; other failures are retried after a pause, and the last reason goes into
 * the message.
 */
#include "port_connect.h"

#include "displayctl_texts.h"
#include "output.h"
#include "port_check.h"
#include "port_lock.h"
#include "protocol.h"

#include <cerrno>
#include <chrono>

namespace {

std::string failure(const std::string &port, const std::string &reason, int error)
{
    std::string text = i18n::format(i18n::tr(texts::kConnectFailed), port.c_str()) + ": " + reason;
    // Both values are permanent errors, so the hint comes with the first refusal, not after
    // retries.
    if (error == EACCES || error == EPERM)
        text += std::string("\n") + i18n::tr(texts::kDialoutHint);
    return text;
}

} // namespace

bool connectPort(const std::string &port, const OpenAttempt &attempt, const PortCheck &check,
                 Clock &clock, std::string *message)
{
    std::string reason;
    int error = 0;
    for (int tried = 1; tried <= protocol::kConnectAttempts; ++tried) {
        error = check(port);
        if (isBusyError(error)) {
            // A holder may keep the port for minutes (a picture upload);
            // waiting a few seconds would only delay the same answer.
            *message = failure(port, i18n::tr(texts::kPortBusy), error);
            return false;
        }
        if (error != 0 && isPermanentOpenError(error)) {
            // ENOTTY's own words ("Inappropriate ioctl") don't say what is wrong.
            const std::string reason =
                error == ENOTTY
                    ? i18n::format(i18n::tr(texts::kNotATerminal), systemReason(error).c_str())
                    : systemReason(error);
            *message = failure(port, reason, error);
            return false;
        }
        // A fresh one for each try, so no reason is carried over.
        PortFailure refused;
        if (error == 0 && attempt(&refused))
            return true;
        reason = error != 0 ? systemReason(error) : portProblemText(refused);
        // No pause after the last try, since nothing follows it but the message.
        if (tried < protocol::kConnectAttempts)
            clock.pause(protocol::kConnectRetryPause);
    }
    *message = failure(
        port,
        i18n::format(i18n::tr(texts::kAfterAttempts), reason.c_str(), protocol::kConnectAttempts),
        error);
    return false;
}
