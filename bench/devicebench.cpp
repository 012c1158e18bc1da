// Cost per player of the device list: adding players, their logins and ticking their rows, and the
// look-ups by serial number and address, at several list sizes. The peer is the smallest list in the
// same run: the ratio of the largest to it shows whether the cost per player stays flat.
//   devicebench [rounds=5] [sizes=250,1000,8000]
#include "basetypes.h"
#include "device.h"
#include "devicemanager.h"
#include "founddevicemodel.h"
#include "proxyfoundmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QVector>

#include <algorithm>
#include <cstdio>

namespace {

struct Costs {
    double add = 0, login = 0, tick = 0, lookup = 0; // microseconds per player
    double bareLookup = 0; // the same look-ups in a bare hash: the cost of memory at this size
    double bareTick = 0; // ticking the rows of a bare model under the framework's filter model
};

QByteArray serial(int i)
{
    return QByteArray::number(10000000 + i);
}

QString address(int i)
{
    return QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255);
}

Costs run(int n)
{
    auto* owner = new QObject;
    FoundDeviceModel* model = new FoundDeviceModel(owner);
    DeviceManager* manager = new DeviceManager(owner);
    Costs c;
    QElapsedTimer t;
    // Records and keys are made beforehand: only the work of the list is timed.
    QVector<Device*> records;
    QVector<QByteArray> serials;
    QVector<QString> addresses;
    for (int i = 0; i < n; ++i) {
        const QString name = QStringLiteral("Player %1").arg(i);
        serials << serial(i);
        addresses << address(i);
        records << new Device(name, name, QString::fromLatin1(serials.last()), addresses.last());
    }

    // Discovery answers; the model follows by queued invocation, which is part of the cost.
    t.start();
    for (Device* device : records)
        manager->addNewDevice(device);
    QCoreApplication::processEvents();
    c.add = t.nsecsElapsed() / 1e3 / n;
    if (model->rowCount() != n)
        std::fprintf(stderr, "devicebench: %d rows for %d players\n", model->rowCount(), n);

    // Login replies, each followed by the re-evaluation of the selection the main window asks for.
    t.start();
    for (int i = 0; i < n; ++i) {
        manager->markDeviceAsAuthenticated(serials.at(i));
        manager->findUnauthenticatedDevice();
    }
    QCoreApplication::processEvents();
    c.login = t.nsecsElapsed() / 1e3 / n;

    // Ticking every row in the list, as the user does in the view.
    t.start();
    for (int i = 0; i < n; ++i)
        model->setData(model->index(i), true, FoundDeviceModel::IsSelected);
    c.tick = t.nsecsElapsed() / 1e3 / n;

    t.start();
    int found = 0;
    for (int i = 0; i < n; ++i) {
        found += manager->deviceBySn(serials.at(i)) == records.at(i);
        found += manager->deviceByHost(addresses.at(i)) == records.at(i);
    }
    c.lookup = t.nsecsElapsed() / 1e3 / n;

    QHash<QString, Device*> bySn, byAddress;
    for (int i = 0; i < n; ++i) {
        bySn.insert(QString::fromLatin1(serials.at(i)), records.at(i));
        byAddress.insert(addresses.at(i), records.at(i));
    }
    t.start();
    for (int i = 0; i < n; ++i) {
        found += bySn.value(QString::fromUtf8(serials.at(i))) == records.at(i);
        found += byAddress.value(addresses.at(i)) == records.at(i);
    }
    c.bareLookup = t.nsecsElapsed() / 1e3 / n;
    found -= 2 * n;

    {
        // The filter of the selected rows (a QSortFilterProxyModel) redoes its row map on every tick.
        FoundDeviceModel bare;
        ProxyFoundModel filter(&bare, FoundDeviceModel::IsSelected, true);
        for (int i = 0; i < n; ++i) {
            auto fd = QSharedPointer<FoundDevice>::create();
            fd->sn = QString::fromLatin1(serials.at(i));
            bare.addDevice(fd);
        }
        filter.rowCount();
        t.start();
        for (int i = 0; i < n; ++i)
            bare.setData(bare.index(i), true, FoundDeviceModel::IsSelected);
        c.bareTick = t.nsecsElapsed() / 1e3 / n;
    }
    if (found != 2 * n)
        std::fprintf(stderr, "devicebench: %d of %d look-ups found\n", found, 2 * n);

    delete owner;
    QCoreApplication::processEvents();
    return c;
}

double median(QVector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
    BaseTypes::registerMetaTypes();
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 5;
    QVector<int> sizes {250, 1000, 8000};
    if (argc > 2) {
        sizes.clear();
        for (const QByteArray& s : QByteArray(argv[2]).split(','))
            sizes << s.toInt();
    }
    // Sizes alternate within each round, so load on the machine falls on all of them alike.
    QMap<int, QVector<Costs>> all;
    for (int r = 0; r < rounds; ++r) {
        for (int n : sizes)
            all[n] << run(n);
    }
    const char* names[] = {"add", "login", "tick", "lookup"};
    std::printf("%-8s", "players");
    for (const char* name : names)
        std::printf(" %10s", name);
    std::printf("   (us per player, median of %d rounds)\n", rounds);
    QMap<int, QVector<double>> med;
    for (int n : sizes) {
        QVector<double> adds, logins, ticks, lookups;
        for (const Costs& c : all[n]) {
            adds << c.add;
            logins << c.login;
            ticks << c.tick;
            lookups << c.lookup;
        }
        med[n] = {median(adds), median(logins), median(ticks), median(lookups)};
        std::printf("%-8d", n);
        for (double v : med[n])
            std::printf(" %10.2f", v);
        std::printf("\n");
    }
    const int small = sizes.first(), large = sizes.last();
    // Against a bare hash of the same keys in the same run: what the list adds to a look-up.
    {
        QVector<double> mine, bare;
        for (const Costs& c : all[large]) {
            mine << c.lookup;
            bare << c.bareLookup;
        }
        std::printf("RESULT players_%d_lookup_vs_bare_hash_us %.3f %.3f %.2f\n", large, median(mine), median(bare),
            median(bare) > 0 ? median(mine) / median(bare) : 0.0);
        mine.clear();
        bare.clear();
        for (const Costs& c : all[large]) {
            mine << c.tick;
            bare << c.bareTick;
        }
        std::printf("RESULT players_%d_tick_vs_bare_filter_us %.3f %.3f %.2f\n", large, median(mine), median(bare),
            median(bare) > 0 ? median(mine) / median(bare) : 0.0);
    }
    for (int k = 0; k < 4; ++k) {
        // Machine-readable line for bench/run-all.sh: measure, value at the largest size, at the smallest, ratio.
        std::printf("RESULT players_%s_us %.3f %.3f %.2f\n", names[k], med[large][k], med[small][k],
            med[small][k] > 0 ? med[large][k] / med[small][k] : 0.0);
    }
    return 0;
}
