/*
 * Reads a line from standard input for a command-line run, with echo off while a secret is typed.
 * interactive checks whether stdin is a console. readSecret prompts on stderr and holds a
 * HiddenInput for the read, which turns echo off and restores the saved mode when it goes away.
 * Piped input is read the same way, with no prompt.
 */
#include "platform/core/terminal.h"

#include <cstdio>
#include <iostream>
#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace terminal
{
namespace
{

// Turns the echo of typed characters off for its lifetime, when standard input is a console.
class HiddenInput
{
public:
    HiddenInput()
    {
#ifdef Q_OS_WIN
        m_handle = GetStdHandle(STD_INPUT_HANDLE);
        // GetConsoleMode fails when stdin is not a console, and then the destructor restores
        // nothing.
        m_active = GetConsoleMode(m_handle, &m_saved) != 0;
        if (m_active)
            SetConsoleMode(m_handle, m_saved & ~DWORD(ENABLE_ECHO_INPUT));
#else
        m_active = tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        }
#endif
    }
    ~HiddenInput()
    {
        if (!m_active)
            return;
#ifdef Q_OS_WIN
        SetConsoleMode(m_handle, m_saved);
#else
        tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
#endif
    }
    HiddenInput(const HiddenInput &) = delete;
    HiddenInput &operator=(const HiddenInput &) = delete;

private:
    bool m_active = false;
#ifdef Q_OS_WIN
    HANDLE m_handle = nullptr;
    DWORD m_saved = 0;
#else
    termios m_saved{};
#endif
};

} // namespace

bool interactive()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdin)) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

std::optional<QString> readSecret(const QString &prompt)
{
    const bool console = interactive();
    std::string line;
    bool got = false;
    if (console) {
        std::fprintf(stderr, "%s", prompt.toLocal8Bit().constData());
        std::fflush(stderr);
        // Echo stays off only for this block, until after the newline below has been written.
        HiddenInput hidden;
        got = bool(std::getline(std::cin, line));
        // This newline stands in for the Enter key, whose echo was suppressed.
        std::fprintf(stderr, "\n");
    } else {
        got = bool(std::getline(std::cin, line));
    }
    // End of input gives nullopt, while an empty line gives an empty string.
    if (!got)
        return std::nullopt;
    return QString::fromLocal8Bit(line.c_str());
}

} // namespace terminal
