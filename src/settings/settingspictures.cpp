/*
 * Reads picture files with QImageReader and turns a failed read into a Status. Its message names
 * the file, the reader's error and what was left unchanged. logoFromFile keeps small files byte
 * for byte and otherwise re-encodes the decoded image; checkBackground only checks that the file
 * decodes.
 */
#include "settings/settingspictures.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace settingspictures
{

namespace
{

// Files up to this size are kept as they are when the picture itself is small enough.
constexpr qint64 KeepFileBytes = 512 * 1024;

Result<QImage> readPicture(const QString &path, const QString &what)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a rotated photo is measured and kept upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return Status::failure(QStringLiteral("文件“%1”不是可以读取的图片（%2），%3没有改变。")
                                   .arg(QFileInfo(path).fileName(), reader.errorString(), what));
    return image;
}

} // namespace

Result<QByteArray> logoFromFile(const QString &path)
{
    const QString what = QStringLiteral("公司标志");
    auto image = readPicture(path, what);
    if (!image)
        return image.status();
    const QImage &picture = image.value();
    const bool small = picture.width() <= LogoMaxSide && picture.height() <= LogoMaxSide;
    // Both the pixel size and the file size must be small for the original bytes to be kept. For
    // example, a 400×300 file of 2 MB is re-encoded, while a 400×300 file of 100 KB is copied. If
    // the file cannot be reopened, the decoded picture is encoded instead.
    if (small && QFileInfo(path).size() <= KeepFileBytes) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    const QImage scaled =
        small ? picture
              : picture.scaled(LogoMaxSide, LogoMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer buffer(&out);
    // The picture is encoded into the in-memory array out through this buffer, so the result never
    // touches a file.
    buffer.open(QIODevice::WriteOnly);
    // A photograph stays a JPEG; a drawing with transparency keeps it as PNG.
    const bool ok = scaled.hasAlphaChannel() ? scaled.save(&buffer, "PNG") : scaled.save(&buffer, "JPG", 90);
    if (!ok)
        return Status::failure(
            QStringLiteral("图片“%1”无法转换保存，%2没有改变。").arg(QFileInfo(path).fileName(), what));
    return out;
}

// The decoded image is discarded; only the success or failure of the read is passed on.
Status checkBackground(const QString &path)
{
    auto image = readPicture(path, QStringLiteral("背景图片"));
    return image ? Status::success() : image.status();
}

} // namespace settingspictures
