#pragma once

#include "platform/core/status.h"

#include <QByteArray>
#include <QString>

// Pictures the settings windows take from files: the company logo stored in the settings record
// and the main window's background picture.
namespace settingspictures
{

// Widest and tallest a stored logo gets; a printed logo is a few centimetres across.
constexpr int LogoMaxSide = 600;

// The logo as it is stored: the file's own bytes when it is small enough, else the picture scaled
// down to LogoMaxSide and encoded again. A file that is not a readable picture is refused.
Result<QByteArray> logoFromFile(const QString &path);
// A background picture is kept as its file name; it must be a readable picture.
Status checkBackground(const QString &path);

} // namespace settingspictures
