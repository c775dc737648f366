#include "port_connect.h"

#include "output.h"
#include "port_check.h"
#include "port_lock.h"
#include "protocol.h"
#include "serial_messages.h"

#include <cerrno>
#include <chrono>

namespace {

std::string failure(const std::string &port, const std::string &reason, int error)
{
    std::string text = messages::connectFailed(port) + ": " + reason;
    if (error == EACCES || error == EPERM)
        text += "\ndica: as portas seriais costumam pertencer ao grupo dialout; "
                "entre nele (sudo usermod -aG dialout $USER) e abra uma nova sessão.";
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
            *message = failure(port, messages::kPortBusy, error);
            return false;
        }
        if (error != 0 && isPermanentOpenError(error)) {
            // ENOTTY's own words ("Inappropriate ioctl") don't say what is wrong.
            const std::string reason = error == ENOTTY
                                           ? "não é um terminal (" + systemReason(error) + ")"
                                           : systemReason(error);
            *message = failure(port, reason, error);
            return false;
        }
        reason.clear();
        if (error == 0 && attempt(&reason))
            return true;
        if (error != 0)
            reason = systemReason(error);
        if (tried < protocol::kConnectAttempts)
            clock.pause(protocol::kConnectRetryPause);
    }
    *message = failure(port, reason + " (" + std::to_string(protocol::kConnectAttempts) + " tentativas)", error);
    return false;
}
