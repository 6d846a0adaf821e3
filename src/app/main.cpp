#include "appcontext.h"
#include "database.h"
#include "datadir.h"
#include "fpmain.h"
#include "producttitle.h"
#include "qtmessenger.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QMessageBox>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("trfp"));
    QApplication::setApplicationDisplayName(productTitle());
    QApplication::setApplicationVersion(productVersion());
    QFont font(QStringLiteral("Noto Sans CJK SC"), 10);
    QApplication::setFont(font);

    QCommandLineParser parser;
    parser.setApplicationDescription(productTitle());
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption dataDir(QStringLiteral("data-dir"),
                               QStringLiteral("数据文件夹（trfp.db 所在的文件夹）"), QStringLiteral("DIR"));
    parser.addOption(dataDir);
    parser.process(app);

    AppContext ctx;
    ctx.connectionName = QStringLiteral("cnn");
    ctx.dataDir = resolveDataDir(parser.value(dataDir));
    QtMessenger messenger;
    ctx.messenger = &messenger;

    const QString path = QDir(ctx.dataDir).filePath(QString::fromLatin1(Database::FileName));
    if (Status s = Database::open(path, ctx.connectionName); !s) {
        QMessageBox::critical(nullptr, QStringLiteral("错误提示"), s.error());
        return 1;
    }

    int rc = 0;
    {
        TForm1 mainWindow(ctx);
        mainWindow.showMaximized();
        rc = app.exec();
    }
    Database::close(ctx.connectionName);
    return rc;
}
