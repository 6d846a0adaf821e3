#include "platform/ui/qttranslations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui
{

namespace
{

// Words of the file dialog's type column that qtbase_zh_CN (Qt 6.4) leaves in English: their
// context was renamed from QFileIconProvider and the translation never followed.
class FileTypeWords : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const QHash<QByteArray, QString> words = {
            {"Drive", QStringLiteral("驱动器")},
            {"Folder", QStringLiteral("文件夹")},
            {"File", QStringLiteral("文件")},
            {"%1 File", QStringLiteral("%1 文件")},
        };
        return words.value(QByteArray(sourceText));
    }
};

} // namespace

bool installQtTranslations(QCoreApplication &app)
{
    // The interface is Chinese whatever the machine's locale says.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

bool setUpChineseInterface(QCoreApplication &app)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    QCoreApplication::installTranslator(new FileTypeWords(&app));
    return installQtTranslations(app);
}

} // namespace ui
