/*
 * Keeps one autosave file per key: the path is fixed at construction, write() replaces the file
 * whole through QSaveFile, read() parses it back as a template, and discard() deletes it.
 */
#include "platform/report/designautosave.h"

#include "platform/core/systemerror.h"
#include "platform/report/templatereader.h"
#include "platform/report/templatewriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

DesignAutosave::DesignAutosave(const QString &folder, const QString &key)
{
    // An empty folder means a subfolder of the user's application-data location.
    const QString dir = folder.isEmpty()
                            ? QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                                  .filePath(QStringLiteral("报表设计自动保存"))
                            : folder;
    // Keys are template names, which may hold characters no file name can.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
    m_path = QDir(dir).filePath(QStringLiteral("设计-%1.xml").arg(QString::fromLatin1(hash)));
}

Status DesignAutosave::write(const ReportTemplate &tpl) const
{
    // The folder is created on every write, so it may be deleted between writes.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return Status::failure(
            QStringLiteral("无法建立自动保存文件夹 %1").arg(QFileInfo(m_path).absolutePath()));
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(
            QStringLiteral("无法写入自动保存文件 %1：%2").arg(m_path, systemerror::told(file.errorString())));
    file.write(TemplateWriter::write(tpl));
    // A failed write during the copy also makes commit fail, so this one check covers both.
    if (!file.commit())
        return Status::failure(
            QStringLiteral("无法写入自动保存文件 %1：%2").arg(m_path, systemerror::told(file.errorString())));
    return Status::success();
}

std::optional<ReportTemplate> DesignAutosave::read() const
{
    QFile file(m_path);
    // A missing file and unparsable content both give nothing; callers cannot tell them apart.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Result<ReportTemplate> tpl = TemplateReader::read(file.readAll());
    if (!tpl)
        return std::nullopt;
    return std::move(tpl.value());
}

void DesignAutosave::discard() const
{
    // A file that is not there is no error.
    QFile::remove(m_path);
}
