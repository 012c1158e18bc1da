#include "controlwidget.h"
#include "ui_controlwidget.h"
#include "uilogging.h"

#include <QButtonGroup>
#include <QTimer>

namespace {
// Channel indexes inside the packet body.
enum Channel { PlaybackChannel = 0, TrackChannel = 1, ModeChannel = 2, VolumeChannel = 3 };

const quint8 controlValues[] = {0xC0, 0x60, 0x20};              // play, pause, stop
const quint8 modeValues[] = {0x20, 0x60, 0xA0, 0xDD, 0xFD};     // single, loop single, playlist, loop playlist, shuffle
}

ControlWidget::ControlWidget(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ControlWidget)
{
    ui->setupUi(this);
    channelValues.reserve(512);
    channelValues << 0 << 0 << 0 << 0;

    // The form checks Stop and Single before the groups exist, so the channels stay 0 until the user acts.
    controlGroup = new QButtonGroup(this);
    controlGroup->setExclusive(true);
    controlGroup->addButton(ui->pBPlay, 0);
    controlGroup->addButton(ui->pBPause, 1);
    controlGroup->addButton(ui->pBStop, 2);
    connect(controlGroup, &QButtonGroup::idToggled, this, &ControlWidget::controlToggled);

    modeGroup = new QButtonGroup(this);
    modeGroup->setExclusive(true);
    modeGroup->addButton(ui->pBSingle, 0);
    modeGroup->addButton(ui->pBLSingle, 1);
    modeGroup->addButton(ui->pBPlaylist, 2);
    modeGroup->addButton(ui->pBLPlaylist, 3);
    modeGroup->addButton(ui->pBShuffle, 4);
    connect(modeGroup, &QButtonGroup::idToggled, this, &ControlWidget::modeToggled);

    connect(ui->dTrack, &QDial::valueChanged, this, &ControlWidget::trackChanged);
    connect(ui->dVolume, &QDial::valueChanged, this, &ControlWidget::volumeChanged);

    sendTimer = new QTimer(this);
    sendTimer->setObjectName(QStringLiteral("sendTimer"));
    // Until the user changes something the packet would carry volume 0 and silence every selected
    // player in a running show, so the ticks send only after the first change.
    connect(sendTimer, &QTimer::timeout, this, [this] {
        if (userActed)
            sendValues();
    });
    sendTimer->start(1000);
}

ControlWidget::~ControlWidget()
{
    delete ui;
}

void ControlWidget::done(int result)
{
    // The owner deletes the dialog later; no packet may leave once it is closed, so the players
    // keep the last values they were given.
    sendTimer->stop();
    QDialog::done(result);
}

void ControlWidget::sendValues()
{
    QByteArray pkt;
    pkt.reserve(5 + channelValues.size());
    pkt.append("ry512", 5);
    for (quint8 value : qAsConst(channelValues))
        pkt.append(char(value));
    emit sendChannels(pkt);
}

void ControlWidget::controlToggled(int _id, bool _checked)
{
    if (!_checked || _id < 0 || _id > 2)
        return;
    userActed = true;
    // Sent with the next timer tick.
    channelValues[PlaybackChannel] = controlValues[_id];
}

void ControlWidget::modeToggled(int _id, bool _checked)
{
    userActed = true;
    if (_checked && _id >= 0 && _id <= 4)
        channelValues[ModeChannel] = modeValues[_id];
    // The released button reports first, so a change sends the old mode and then the new one.
    sendValues();
}

void ControlWidget::volumeChanged(int _vol)
{
    qCDebug(lcUi) << "Volume:" << _vol;
    const quint8 v = quint8(_vol & 0xFF);
    const int percent = (v >> 2) * 100 / 63;
    ui->lVolume->setText(tr("Volume: %1%").arg(percent));
    channelValues[VolumeChannel] = v;
    userActed = true;
    sendValues();
}

void ControlWidget::trackChanged(int _value)
{
    ui->lTrack->setText(tr("Track: %1").arg(_value));
    const quint8 byte = quint8((_value * 3) & 0xFF);
    qCDebug(lcUi) << "Track:" << _value;
    qCDebug(lcUi) << "Track value:" << byte;
    channelValues[TrackChannel] = byte;
    userActed = true;
    sendValues();
}
