#pragma once
// Hides how the system silences stderr and hands a reader a file opened by its name's bytes.

#include <QString>

#include <cstdint>
#include <string>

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
    // The system's side, in prepare_input_<system>.cpp: stderr sent to
    // nothing, and back to where it went before.
    static std::intptr_t silenceStandardError();
    static void restoreStandardError(std::intptr_t saved);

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
    // The input's name as given, where the reader was given path().
    QString named(const QString &file) const
    {
        return !m_path.isEmpty() && file == m_path ? m_name : file;
    }

private:
    // The system's side: the file opened by the bytes of its name without
    // waiting, and the name a reader opens it by ("" when it could not be
    // opened); closed at the end.
    static std::intptr_t openByBytes(const std::string &bytes, QString *readerPath);
    static void close(std::intptr_t file);

    QString m_name;
    QString m_path;
    std::intptr_t m_file = -1;
};
