#pragma once

#include <QString>

#include <optional>

// The console of a command-line run. Every call of the operating system's console interface lives
// in terminal.cpp, the one place that differs between Windows and the others.
namespace terminal
{

// Whether standard input is a console a person types at (not a pipe or a file).
bool interactive();

// A line from standard input. On a console the prompt goes to standard error and the typed
// characters are not shown; from a pipe the next line is read as it is. Empty at end of input.
std::optional<QString> readSecret(const QString &prompt);

} // namespace terminal
