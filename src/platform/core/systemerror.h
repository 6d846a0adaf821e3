#pragma once

#include <QString>

// Failures that SQLite, the PostgreSQL server, Qt's file classes and the operating system report
// in English. A message for the user names the cause in Chinese; the original text travels inside
// the same message between two marks, through every layer that words the message again, until
// the message box takes it out and shows it under 详细信息.
namespace systemerror
{

// The common cause that `raw` names (disk full, read-only, damaged file, a folder where a file
// belongs, a file or row held by another program, the server connection lost or refused, a file
// not found, no right to it), as a Chinese sentence; empty when it names none of them.
QString cause(const QString &raw);

// `raw` for a place in a Chinese message: its cause in Chinese, with the original kept for the
// details; raw itself when no cause is known, since then it is all the user has to go on.
QString told(const QString &raw);
// The original text only, for the details, where the message already says the cause itself.
QString aside(const QString &raw);

// A message as a message box shows it: the text without the original texts, and those texts, one
// a line, for 详细信息 (empty when there are none).
struct Shown {
    QString text;
    QString details;
};
Shown shown(const QString &message);

} // namespace systemerror
