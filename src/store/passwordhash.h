#pragma once

#include "platform/core/status.h"

#include <QString>

// Passwords are stored as salted Argon2 hashes; an empty stored value means "no password yet".
namespace passwordhash
{

// Hash of the trimmed password; the empty password gives the empty text. Fails when the hash
// cannot be made (the memory it needs is not there): never an empty text for a password.
Result<QString> hash(const QString &password);
// Whether `typed` (trimmed, case-sensitive) opens an account whose stored value is `stored`; an
// account without a password opens only for an empty box.
bool matches(const QString &stored, const QString &typed);

} // namespace passwordhash
