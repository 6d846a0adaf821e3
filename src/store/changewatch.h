#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QSocketNotifier;
class QTimer;

// Tells the open lists that another program wrote to the tables behind them, and keeps the
// program's connection to a server: a lost one is made again by itself.
//  - On a file, every check compares SQLite's data_version of the program's own connection, which
//    moves with every other connection's commit but not with its own. It does not say which tables
//    changed, so every group is told.
//  - On a server, the tables tell their group at each commit (NOTIFY, by triggers); the watch
//    listens on a connection of its own and skips the notices of this program's own writes.
class ChangeWatch : public QObject
{
    Q_OBJECT
public:
    // The groups of tables a list follows.
    static inline const QString Notes = QStringLiteral("notes");          // note headers and lines
    static inline const QString WorkingLines = QStringLiteral("working"); // a customer's working lines
    static inline const QString Orders = QStringLiteral("orders");        // customer and purchase orders
    static inline const QString StockIn = QStringLiteral("stockin");      // stock-in notes
    static QStringList groups();

    // Watches the database of the open connection `db` (the program's own).
    explicit ChangeWatch(const QSqlDatabase &db, QObject *parent = nullptr);
    ~ChangeWatch() override;

    // Checks every `intervalMs` from now on.
    void start(int intervalMs = 2000);
    // Looks for other programs' writes and for a lost server connection at once.
    void check();
    // The server connection is lost and could not be made again yet.
    bool isConnectionLost() const { return m_lost; }

Q_SIGNALS:
    void changed(const QString &group);
    void connectionLost();
    void reconnected();

private:
    void checkFile();
    void checkServer();
    bool listen();
    void stopListening();
    void readNotices();
    void changedAll();

    QString m_connectionName;
    QString m_listenerName;
    bool m_server = false;
    QTimer *m_timer;
    qint64 m_dataVersion = -1;
    quint64 m_reconnects = 0;
    QString m_ownPid; // the program's connection on the server, whose notices are its own
    bool m_lost = false;
    QSocketNotifier *m_notifier = nullptr;
};
