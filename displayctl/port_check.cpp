/*
 * Sorts errno values from opening a port by whether waiting can mend them.
 */
#include "port_check.h"

#include <cerrno>

bool isPermanentOpenError(int error)
{
    // Whatever is not listed counts as passing, EBUSY and EIO among them.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ENOTTY:
    case EACCES:
    case EPERM:
        return true;
    default:
        return false;
    }
}
