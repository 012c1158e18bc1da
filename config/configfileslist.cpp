/*
 * A list model over owned RyConfig objects that shows each one by its device name, with a current
 * row that the setCurrentItem setters write through to. The list constructed while no other lives
 * is reachable through instance, and that pointer turns null once the list is destroyed. Row
 * lookups through at return null when out of range, so every row and current-item operation does
 * nothing without a valid row.
 */
#include "configfileslist.h"
#include "ryconfig.h"

#include <QPointer>

namespace {
QPointer<ConfigFilesList> sharedList;
}

ConfigFilesList* ConfigFilesList::instance()
{
    return sharedList;
}

ConfigFilesList::ConfigFilesList(QObject* parent)
    : QAbstractListModel(parent)
{
    // Later lists leave the shared pointer on the first one while it lives.
    if (!sharedList)
        sharedList = this;
    m_roles.insert(ConfigName, QByteArrayLiteral("configName"));
}

ConfigFilesList::~ConfigFilesList()
{
    // The list owns every config appended to it and deletes them all here.
    qDeleteAll(m_configs);
}

int ConfigFilesList::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no children.
    return parent.isValid() ? 0 : m_configs.size();
}

QVariant ConfigFilesList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_configs.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case ConfigName:
        // The display and configName roles give the same text.
        return m_configs.at(index.row())->deviceName();
    case Qt::FontRole:
        return m_itemFont;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignHCenter);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ConfigFilesList::roleNames() const
{
    return m_roles;
}

void ConfigFilesList::append(RyConfig* config)
{
    // Always inserts after the last row; the list takes ownership of config.
    beginInsertRows(QModelIndex(), m_configs.size(), m_configs.size());
    m_configs.append(config);
    endInsertRows();
}

RyConfig* ConfigFilesList::currentConfig() const
{
    return at(m_currentIndex);
}

RyConfig* ConfigFilesList::at(int row) const
{
    // This is the shared bounds check: -1, the current index of an empty list, yields null.
    return row >= 0 && row < m_configs.size() ? m_configs.at(row) : nullptr;
}

RyConfig* ConfigFilesList::findByName(const QString& name) const
{
    for (RyConfig* config : m_configs) {
        if (config->deviceName() == name)
            return config;
    }
    return nullptr;
}

void ConfigFilesList::appendTrack(int row, const QString& track)
{
    if (RyConfig* config = at(row))
        config->appendTrack(track);
}

void ConfigFilesList::clearTracks(int row)
{
    if (RyConfig* config = at(row))
        config->clearTracks();
}

void ConfigFilesList::setTrack(int row, int trackRow, const QString& track)
{
    if (RyConfig* config = at(row))
        config->setTrack(trackRow, track);
}

void ConfigFilesList::removeCurrentConfig()
{
    if (m_currentIndex < 0 || m_currentIndex >= m_configs.size())
        return;
    // Views react to the announcement by choosing a new current row, which may set currentIndex_.
    const int row = m_currentIndex;
    beginRemoveRows(QModelIndex(), row, row);
    delete m_configs.takeAt(row);
    // After a removal the last row becomes current, or -1 when the list is empty; with three
    // configs and row 0 removed, the current index becomes 1.
    m_currentIndex = m_configs.size() - 1;
    endRemoveRows();
}

void ConfigFilesList::duplicateCurrentConfig()
{
    RyConfig* current = currentConfig();
    if (!current)
        return;
    auto* copy = new RyConfig;
    // The copy is appended at the end, and the current row stays on the original.
    copy->copyFrom(*current);
    append(copy);
}

void ConfigFilesList::setCurrentItemDeviceName(QString name)
{
    RyConfig* current = currentConfig();
    if (!current)
        return;
    current->setDeviceName(name);
    // Only the name is shown by data, so only this setter signals a change to views.
    const QModelIndex changed = index(m_currentIndex);
    emit dataChanged(changed, changed);
}

void ConfigFilesList::setCurrentItemDeviceChannel(int channel)
{
    // The int is narrowed without a range check: 70000 becomes 4464 as a quint16.
    if (RyConfig* current = currentConfig())
        current->setChannel(static_cast<quint16>(channel));
}

void ConfigFilesList::setCurrentItemImageInterval(int interval)
{
    if (RyConfig* current = currentConfig())
        current->setImageInterval(static_cast<quint32>(interval));
}

void ConfigFilesList::setCurrentItemNoDmxAction(int action)
{
    // The same narrowing applies here: 300 stored as a quint8 becomes 44.
    if (RyConfig* current = currentConfig())
        current->setNoDmxAction(static_cast<quint8>(action));
}

void ConfigFilesList::setCurrentItemNoDmxTrack(int track)
{
    if (RyConfig* current = currentConfig())
        current->setNoDmxTrack(static_cast<quint8>(track));
}

void ConfigFilesList::setCurrentItemNoDmxMode(int mode)
{
    if (RyConfig* current = currentConfig())
        current->setNoDmxMode(static_cast<quint8>(mode));
}

void ConfigFilesList::setCurrentItemNoDmxVolume(int volume)
{
    if (RyConfig* current = currentConfig())
        current->setNoDmxVolume(static_cast<quint8>(volume));
}

void ConfigFilesList::setCurrentItemShowOsd(bool show)
{
    if (RyConfig* current = currentConfig())
        current->setShowOsd(show);
}

void ConfigFilesList::setCurrentItemOsdLanguage(int language)
{
    if (RyConfig* current = currentConfig())
        current->setOsdLanguage(static_cast<quint8>(language));
}

void ConfigFilesList::setCurrentItemControlSource(bool udpControl)
{
    if (RyConfig* current = currentConfig())
        current->setUdpControl(udpControl);
}

void ConfigFilesList::setCurrentItemUdpPort(int udpPort)
{
    if (RyConfig* current = currentConfig())
        current->setUdpPort(static_cast<quint32>(udpPort));
}
