#include "controlwidget.h"
#include "controlpacket.h"
#include "ui_controlwidget.h"
#include "uilogging.h"

#include <QButtonGroup>
#include <QTimer>

namespace {
// Channel indexes inside the packet body.
enum Channel { PlaybackChannel = 0, TrackChannel = 1, ModeChannel = 2, VolumeChannel = 3 };

// In the order of the buttons' ids.
const quint8 controlValues[] = {ControlPacket::Play, ControlPacket::Pause, ControlPacket::Stop};
const quint8 modeValues[] = {ControlPacket::Single, ControlPacket::LoopSingle, ControlPacket::Playlist,
    ControlPacket::LoopPlaylist, ControlPacket::Shuffle};
} // namespace

ControlWidget::ControlWidget(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ControlWidget)
{
    ui->setupUi(this);
    m_channelValues.reserve(512);
    m_channelValues << 0 << 0 << 0 << 0;

    // The form checks Stop and Single before the groups exist, so the channels stay 0 until the user acts.
    m_controlGroup = new QButtonGroup(this);
    m_controlGroup->setExclusive(true);
    m_controlGroup->addButton(ui->pBPlay, 0);
    m_controlGroup->addButton(ui->pBPause, 1);
    m_controlGroup->addButton(ui->pBStop, 2);
    connect(m_controlGroup, &QButtonGroup::idToggled, this, &ControlWidget::controlToggled);

    m_modeGroup = new QButtonGroup(this);
    m_modeGroup->setExclusive(true);
    m_modeGroup->addButton(ui->pBSingle, 0);
    m_modeGroup->addButton(ui->pBLSingle, 1);
    m_modeGroup->addButton(ui->pBPlaylist, 2);
    m_modeGroup->addButton(ui->pBLPlaylist, 3);
    m_modeGroup->addButton(ui->pBShuffle, 4);
    connect(m_modeGroup, &QButtonGroup::idToggled, this, &ControlWidget::modeToggled);

    connect(ui->dTrack, &QDial::valueChanged, this, &ControlWidget::trackChanged);
    connect(ui->dVolume, &QDial::valueChanged, this, &ControlWidget::volumeChanged);

    m_sendTimer = new QTimer(this);
    m_sendTimer->setObjectName(QStringLiteral("sendTimer"));
    // Until the user changes something the packet would carry volume 0 and silence every selected
    // player in a running show, so the ticks send only after the first change.
    connect(m_sendTimer, &QTimer::timeout, this, [this] {
        if (m_userActed)
            sendValues();
    });
    m_sendTimer->start(1000);
}

ControlWidget::~ControlWidget()
{
    delete ui;
}

void ControlWidget::done(int result)
{
    // The owner deletes the dialog later; no packet may leave once it is closed, so the players
    // keep the last values they were given.
    m_sendTimer->stop();
    QDialog::done(result);
}

void ControlWidget::sendValues()
{
    emit sendChannels(ControlPacket::build(m_channelValues[PlaybackChannel], m_channelValues[TrackChannel],
        m_channelValues[ModeChannel], m_channelValues[VolumeChannel]));
}

void ControlWidget::controlToggled(int _id, bool _checked)
{
    if (!_checked || _id < 0 || _id > 2)
        return;
    m_userActed = true;
    // Sent with the next timer tick.
    m_channelValues[PlaybackChannel] = controlValues[_id];
}

void ControlWidget::modeToggled(int _id, bool _checked)
{
    m_userActed = true;
    if (_checked && _id >= 0 && _id <= 4)
        m_channelValues[ModeChannel] = modeValues[_id];
    // The released button reports first, so a change sends the old mode and then the new one.
    sendValues();
}

void ControlWidget::volumeChanged(int _vol)
{
    qCDebug(lcUi) << "Volume:" << _vol;
    const quint8 v = quint8(_vol & 0xFF);
    const int percent = (v >> 2) * 100 / 63;
    ui->lVolume->setText(tr("Volume: %1%").arg(percent));
    m_channelValues[VolumeChannel] = v;
    m_userActed = true;
    sendValues();
}

void ControlWidget::trackChanged(int _value)
{
    ui->lTrack->setText(tr("Track: %1").arg(_value));
    const quint8 byte = ControlPacket::trackByte(_value);
    qCDebug(lcUi) << "Track:" << _value;
    qCDebug(lcUi) << "Track value:" << byte;
    m_channelValues[TrackChannel] = byte;
    m_userActed = true;
    sendValues();
}
