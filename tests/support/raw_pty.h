#pragma once

#include <string>

// Opens a pty end as a plain byte line: no echo, no line editing, no
// translation. flags add to O_RDWR | O_NOCTTY (O_NONBLOCK, say). -1 when it
// can't be opened or made raw.
int openRaw(const std::string &path, int flags = 0);
