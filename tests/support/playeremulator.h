#ifndef PLAYEREMULATOR_H
#define PLAYEREMULATOR_H

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <functional>
#include <memory>

// Runs tools/emulator/ryemu.py in the players' namespace of the test network for one test:
// emulated RY512 players on 198.18.0.10 upwards that the code under test reaches from the
// tool's namespace (tests registered with rydeck_add_test(... NETNS)). See tools/emulator/README.md.
class PlayerEmulator : public QObject {
    Q_OBJECT

public:
    struct Player {
        QString name; // up to 16 bytes; empty: "RY512-nnn"
        QString serial; // up to 8 ASCII characters; empty: "RYnnnnnn"
        int dmx = 1;
        QString password; // empty: the serial number
        QString ip; // empty: the next address from 198.18.0.10 that neither this
                    // nor another PlayerEmulator object of the test holds
        int prefix = 16;
        QString gateway = QStringLiteral("198.18.0.1");
        bool dhcp = false;
        quint16 udpPort = 5555;
        bool ftp = true;
        double rebootSeconds = -1; // < 0: the emulator's default (--reboot-seconds)
        double ftpRate = 0; // FTP data bytes per second of the player; 0: no limit
        QMap<QString, QByteArray> files; // initial files of the FTP home
        QJsonObject faults; // e.g. {"wrong_password": true}
        QJsonObject extra; // any other profile key, e.g. "list_prefix"
    };

    explicit PlayerEmulator(QObject* parent = nullptr);
    ~PlayerEmulator() override;

    // True when the test runs as root inside the test network (RYDECK_PLAYERS_NS and friends set).
    static bool available(QString* reason = nullptr);
    static QString toolAddress(); // 198.18.0.1, the tool's side of the veth pair
    static QString broadcastAddress(); // 198.18.255.255

    // Before start(): describe the players. Returns the player's serial number.
    QString addPlayer(Player player);
    void addPlayers(int count); // plain players with generated names
    void setExtraArguments(const QStringList& args) { m_extraArgs = args; }

    bool start(int timeoutMs = 20000);
    void stop();
    bool isRunning() const;
    QString errorString() const { return m_error; }

    QStringList serials() const;
    QString address(const QString& serial) const;
    QString homeDir(const QString& serial) const;
    QString eventLogPath(const QString& serial) const;

    // The player's event log so far, optionally only entries of one protocol and kind
    // ("tcp"/"login", "discovery"/"reply", "ftp"/"file-received", "control"/"packet", ...).
    QVector<QJsonObject> events(
        const QString& serial, const QString& proto = QString(), const QString& what = QString()) const;
    // How the players' transfers lay in time, from the event logs: each player from its first
    // `fromProto`/`from` event to its last event of `toProto` and one of `to`.
    struct Overlap {
        int most = 0; // players busy at the same moment
        double busy = 0; // the players' times added up, seconds
        double span = 0; // from the first start to the last end
    };
    Overlap overlap(const QStringList& serials, const QString& fromProto, const QString& from, const QString& toProto,
        const QStringList& to) const;
    // Keeps the event loop running until such an event is logged; false on time-out.
    bool waitForEvent(
        const QString& serial, const QString& proto, const QString& what, int timeoutMs = 5000, int count = 1);

    // Faults at run time (serial "*" for every player); a null value switches one off.
    bool setFaults(const QString& serial, const QJsonObject& faults);
    bool clearFaults(const QString& serial = QStringLiteral("*"));
    // The players' state as the emulator sees it (name, dmx, ip, password_md5, online, ...).
    QJsonArray state(const QString& serial = QStringLiteral("*"));

private:
    bool waitFor(const std::function<bool()>& done, int timeoutMs);
    QJsonObject command(QJsonObject request, int timeoutMs = 10000);
    void readOutput();

    std::unique_ptr<QTemporaryDir> m_dir;
    QProcess m_process;
    QVector<QJsonObject> m_profiles;
    QMap<QString, QString> m_addresses;
    QStringList m_extraArgs;
    QStringList m_lines;
    QByteArray m_partial;
    QString m_error;
    int m_generated = 0;
    int m_nextId = 0;
    bool m_ready = false;
};

#endif // PLAYEREMULATOR_H
