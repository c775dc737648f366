#include "output.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

void guardStandardStreams()
{
    // The C runtime gives a closed standard stream descriptor -2; a stand-in
    // on NUL opened the wrong way round keeps later files off 0, 1 and 2.
    for (int fd = 0; fd <= 2; ++fd) {
        if (_get_osfhandle(fd) != -1 && _get_osfhandle(fd) != -2)
            continue;
        const int standIn = _open("NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
        if (standIn >= 0 && standIn != fd) {
            _dup2(standIn, fd);
            _close(standIn);
        }
    }
    // Pictures go to stdout as bytes, never with CR added before LF.
    _setmode(1, _O_BINARY);
}

bool standardOutputIsTerminal()
{
    return _isatty(1) != 0;
}

bool standardErrorIsTerminal()
{
    return _isatty(2) != 0;
}

int writeStandardOutput(const std::vector<std::uint8_t> &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const unsigned chunk =
            static_cast<unsigned>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        const int n = _write(1, bytes.data() + done, chunk);
        if (n <= 0)
            return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}
