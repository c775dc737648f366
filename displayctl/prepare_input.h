#pragma once
// Hides how the system silences stderr and hands a reader a file opened by its name's bytes.

#include <QString>

#include <cstdint>

// Decoders complain on stderr in their own words (libpng writes there
// itself); while a picture is read they are silenced, and the one message
// that names the file says what went wrong.
class QuietDecoders {
public:
    QuietDecoders();
    ~QuietDecoders();
    QuietDecoders(const QuietDecoders &) = delete;
    QuietDecoders &operator=(const QuietDecoders &) = delete;

private:
    // Where stderr went before, given back at the end.
    std::intptr_t m_saved;
};

// Qt opens a file by its name in UTF-8, so a name that isn't UTF-8 can't
// reach it whole. Such a file is opened here, by its bytes, and the reader
// is given a name of the open file that the system resolves (on Linux, its
// descriptor's name in the process's own folder); messages get the name as
// given back. Left open across exec, for a reader that runs as a program.
class InputByBytes {
public:
    explicit InputByBytes(const QString &name);
    ~InputByBytes();
    InputByBytes(const InputByBytes &) = delete;
    InputByBytes &operator=(const InputByBytes &) = delete;

    QString path() const { return m_path.isEmpty() ? m_name : m_path; }
    QString named(const QString &message) const
    {
        return m_path.isEmpty() ? message : QString(message).replace(m_path, m_name);
    }

private:
    QString m_name;
    QString m_path;
    std::intptr_t m_file = -1;
};
