/*
 * Keeps the configuration list in a JSON file and restores it at start. load() appends the stored
 * records to the list and remembers, in m_lastWritten, the serialized form of what the file held.
 * save() serializes the list again and writes only when those bytes differ. A save is triggered in
 * three ways: a zero-delay single-shot timer restarted by the list's row and data signals, a
 * one-second repeating timer that load() starts, and the quit signal together with the destructor.
 * serialize() and deserialize() are the conversions both directions rely on.
 */
#include "configstore.h"
#include "configfileslist.h"
#include "logging.h"
#include "ryconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
const QString kFileName = QStringLiteral("configurations.json");
// The placeholder track is written as this text and read back as the placeholder, so in the file
// the text Empty always stands for an empty playlist slot.
const QString kEmpty = QStringLiteral("Empty");
// deserialize() refuses any other value, including a missing format key, which reads as 0.
constexpr int kFormat = 1;

// Only a JSON number counts; a string such as "5" or a missing key gives the fallback. Fractions
// are cut toward zero, so 2.7 becomes 2.
qint64 number(const QJsonObject& object, const char* key, qint64 fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? static_cast<qint64>(value.toDouble()) : fallback;
}

// Only a JSON true or false counts; 1, "true" or a missing key give the fallback.
bool flag(const QJsonObject& object, const char* key, bool fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}
} // namespace

ConfigStore::ConfigStore(ConfigFilesList* list, const QString& directory, QObject* parent)
    : QObject(parent)
    , m_list(list)
    , m_directory(directory)
{
    // With interval 0 and a single shot, any number of list signals in one event-loop pass end in
    // one save, which runs once control returns to the loop.
    m_soon.setSingleShot(true);
    m_soon.setInterval(0);
    connect(&m_soon, &QTimer::timeout, this, &ConfigStore::save);
    // Edits of a record's fields raise no signal, so this timer lets save() compare the bytes
    // every second. It runs only after load() starts it.
    m_watch.setInterval(checkIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, &ConfigStore::save);
    if (list) {
        connect(list, &QAbstractItemModel::rowsInserted, this, &ConfigStore::scheduleSave);
        connect(list, &QAbstractItemModel::rowsRemoved, this, &ConfigStore::scheduleSave);
        connect(list, &QAbstractItemModel::rowsMoved, this, &ConfigStore::scheduleSave);
        connect(list, &QAbstractItemModel::dataChanged, this, &ConfigStore::scheduleSave);
        connect(list, &QAbstractItemModel::modelReset, this, &ConfigStore::scheduleSave);
        connect(list, &QAbstractItemModel::layoutChanged, this, &ConfigStore::scheduleSave);
    }
    connect(qApp, &QCoreApplication::aboutToQuit, this, &ConfigStore::save);
}

ConfigStore::~ConfigStore()
{
    // A last write, so changes made after the latest timer tick are kept; it writes nothing when
    // the bytes are unchanged.
    save();
}

QString ConfigStore::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString ConfigStore::filePath() const
{
    return m_directory + QLatin1Char('/') + kFileName;
}

void ConfigStore::scheduleSave()
{
    m_soon.start();
}

QByteArray ConfigStore::serialize(const QVector<const RyConfig*>& configs)
{
    const QString placeholder = RyConfig::placeholder();
    QJsonArray array;
    for (const RyConfig* config : configs) {
        QJsonArray playlist;
        for (const QString& track : config->tracks())
            playlist.append(track == placeholder ? kEmpty : track);
        // Every field is written, so a stored record never depends on deserialize()'s defaults;
        // narrow integers are widened to int or qint64 first.
        QJsonObject object {
            {QStringLiteral("devname"), config->deviceName()},
            {QStringLiteral("channel"), int(config->channel())},
            {QStringLiteral("imageinterval"), qint64(config->imageInterval())},
            {QStringLiteral("nodmxaction"), int(config->noDmxAction())},
            {QStringLiteral("nodmxtrack"), int(config->noDmxTrack())},
            {QStringLiteral("nodmxmode"), int(config->noDmxMode())},
            {QStringLiteral("nodmxvolume"), int(config->noDmxVolume())},
            {QStringLiteral("showosd"), config->showOsd()},
            {QStringLiteral("language"), int(config->osdLanguage())},
            {QStringLiteral("udpcontrol"), config->udpControl()},
            {QStringLiteral("udpport"), qint64(config->udpPort())},
            {QStringLiteral("file"), config->filePath()},
            {QStringLiteral("playlist"), playlist},
        };
        array.append(object);
    }
    const QJsonObject root {{QStringLiteral("format"), kFormat}, {QStringLiteral("configurations"), array}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QVector<RyConfig*> ConfigStore::deserialize(const QByteArray& bytes, bool* ok, QString* error)
{
    *ok = false;
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = parseError.errorString();
        return {};
    }
    const QJsonObject root = document.object();
    // The root must be an object whose configurations value is an array; an empty array is a
    // valid, empty store.
    if (!document.isObject() || !root.value(QStringLiteral("configurations")).isArray()) {
        *error = QStringLiteral("no list of configurations");
        return {};
    }
    if (root.value(QStringLiteral("format")).toInt() != kFormat) {
        *error = QStringLiteral("unknown format %1").arg(root.value(QStringLiteral("format")).toVariant().toString());
        return {};
    }
    const QString placeholder = RyConfig::placeholder();
    QVector<RyConfig*> configs;
    for (const QJsonValue& value : root.value(QStringLiteral("configurations")).toArray()) {
        if (!value.isObject()) {
            // One bad entry rejects the whole file. The records already built are deleted, so no
            // partial list reaches the caller.
            qDeleteAll(configs);
            *error = QStringLiteral("a configuration is not an object");
            return {};
        }
        const QJsonObject object = value.toObject();
        // Defaults and narrowing as for a config.ini.
        auto* config = new RyConfig;
        config->setDeviceName(object.value(QStringLiteral("devname")).toString(QStringLiteral("RY512")));
        // The cast keeps the low bits: a stored channel of 70000 becomes 70000 - 65536 = 4464, and
        // -1 becomes 65535.
        config->setChannel(static_cast<quint16>(number(object, "channel", 1)));
        config->setImageInterval(static_cast<quint32>(number(object, "imageinterval", 10)));
        config->setNoDmxAction(static_cast<quint8>(number(object, "nodmxaction", 0)));
        config->setNoDmxTrack(static_cast<quint8>(number(object, "nodmxtrack", 0)));
        config->setNoDmxMode(static_cast<quint8>(number(object, "nodmxmode", 0)));
        config->setNoDmxVolume(static_cast<quint8>(number(object, "nodmxvolume", 0)));
        config->setShowOsd(flag(object, "showosd", false));
        config->setOsdLanguage(static_cast<quint8>(number(object, "language", 0)));
        config->setUdpControl(flag(object, "udpcontrol", false));
        config->setUdpPort(static_cast<quint32>(number(object, "udpport", 5555)));
        config->m_filePath = object.value(QStringLiteral("file")).toString();
        for (const QJsonValue& track : object.value(QStringLiteral("playlist")).toArray()) {
            // Anything but a name is an empty slot: the positions of the other tracks stay.
            const QString text = track.toString();
            // Non-string entries such as null or 3, and the text Empty, all become the
            // placeholder. A playlist of [a, null, b] therefore keeps b in the third slot.
            config->appendTrack(!track.isString() || text == kEmpty ? placeholder : text);
        }
        configs.append(config);
    }
    *ok = true;
    return configs;
}

QByteArray ConfigStore::currentBytes() const
{
    QVector<const RyConfig*> configs;
    // m_list is a QPointer: once the list is destroyed the loop stops at once, and an empty list
    // is serialized.
    for (int row = 0; m_list && row < m_list->rowCount(); ++row)
        configs.append(m_list->at(row));
    return serialize(configs);
}

bool ConfigStore::load()
{
    m_watch.start();
    bool ok = true;
    // What the file holds, in the form save() compares: rows already in the list still get written.
    QVector<const RyConfig*> stored;
    QFile file(filePath());
    if (file.exists()) {
        QString error;
        if (!file.open(QIODevice::ReadOnly)) {
            error = file.errorString();
            ok = false;
        }
        QVector<RyConfig*> configs;
        if (ok)
            configs = deserialize(file.readAll(), &ok, &error);
        file.close();
        if (ok) {
            for (RyConfig* config : configs) {
                // The list takes ownership of each record; stored keeps only const views of the
                // same objects for the comparison below.
                m_list->append(config);
                stored.append(config);
            }
        } else {
            // Never overwrite what could not be read: it may still hold the user's work.
            const QString aside = filePath() + QStringLiteral(".damaged");
            // QFile::rename does not replace an existing file, so an older .damaged copy is
            // removed first.
            QFile::remove(aside);
            const bool moved = QFile::rename(filePath(), aside);
            qCWarning(lcStorage) << "config store: cannot read" << filePath() << error << "moved aside:" << moved;
            emit failed(tr("Configurations"),
                moved ? tr("The kept configurations could not be read (%1). The file was put aside as %2.")
                            .arg(error, QDir::toNativeSeparators(aside))
                      : tr("The kept configurations could not be read (%1).").arg(error));
            // Keep an unreadable file that could not be moved: later writes fail loudly instead.
            m_unreadable = !moved;
        }
    }
    // When nothing was read, stored is empty. A list that already has rows then differs and is
    // written at the next save, while an empty list writes nothing.
    m_lastWritten = serialize(stored);
    return ok;
}

bool ConfigStore::save()
{
    if (!m_list)
        return true;
    const QByteArray bytes = currentBytes();
    // Unchanged bytes mean no disk access, so each timer tick costs a serialization but no write.
    if (bytes == m_lastWritten)
        return true;
    QString error;
    // While an unreadable file could not be moved aside, every write is refused, so that file is
    // never replaced.
    if (m_unreadable)
        error = tr("the kept file could not be read and is left as it is");
    else if (!QDir().mkpath(m_directory))
        error = tr("the folder cannot be created");
    if (error.isEmpty()) {
        // QSaveFile writes to a temporary file and renames it over the old one on commit, so a
        // failed write leaves the previous store whole.
        QSaveFile file(filePath());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            error = file.errorString();
    }
    if (error.isEmpty()) {
        // A good write re-arms the report, so the next failure is shown again.
        m_lastWritten = bytes;
        m_failureReported = false;
        m_lastErrorText.clear();
        return true;
    }
    qCWarning(lcStorage) << "config store: cannot write" << filePath() << error;
    // The text is renewed on every failure, so lastError() gives the latest reason even when
    // failed() is not emitted again.
    m_lastErrorText
        = tr("The configurations could not be kept in %1: %2\nSave them to files before closing the program.")
              .arg(QDir::toNativeSeparators(filePath()), error);
    if (!m_failureReported) {
        m_failureReported = true;
        emit failed(tr("Configurations"), m_lastErrorText);
    }
    return false;
}
