// Directory listing lines: any line is read in time linear in its length, and short lines are
// read exactly as the patterns that define the two listing formats read them.
#include "qftpdtp.h"
#include "qurlinfo.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>

namespace {

const QRegularExpression& unixPattern()
{
    static const QRegularExpression p(QStringLiteral(
        "^([\\-dl])([a-zA-Z\\-]{9,9})\\s+\\d+\\s+(\\S*)\\s+(\\S*)\\s+(\\d+)\\s+(\\S+\\s+\\S+\\s+\\S+)\\s+(\\S.*)"));
    return p;
}

const QRegularExpression& dosPattern()
{
    static const QRegularExpression p(
        QStringLiteral("^(\\d\\d-\\d\\d-\\d\\d\\d?\\d?\\ \\ \\d\\d:\\d\\d[AP]M)\\s+(<DIR>|\\d+)\\s+(\\S.*)$"));
    return p;
}

// The patterns backtrack; beyond this they would cost the fuzzer more than the parser under test.
constexpr int comparedLength = 512;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), int(size));
    QUrlInfo info;
    const bool parsed = QFtpDTP::parseDir(line, QString(), &info);
    if (parsed && (line.size() > QFtpDTP::MaxListLineLength || info.name().isEmpty()))
        abort();
    if (line.size() > comparedLength)
        return 0;

    const QString text = QString::fromUtf8(line).trimmed();
    const QRegularExpressionMatch u = unixPattern().match(text);
    const QRegularExpressionMatch d = u.hasMatch() ? QRegularExpressionMatch() : dosPattern().match(text);
    if (parsed != (u.hasMatch() || d.hasMatch()))
        abort();
    if (!parsed)
        return 0;
    if (u.hasMatch()) {
        QString name = u.captured(7);
        const bool link = u.captured(1) == QLatin1String("l");
        if (link && name.contains(QLatin1String(" ->")))
            name.truncate(name.indexOf(QLatin1String(" ->")));
        if (info.name() != name || info.owner() != u.captured(3) || info.group() != u.captured(4)
            || info.size() != u.captured(5).toLongLong() || info.isSymLink() != link
            || info.isDir() != (u.captured(1) != QLatin1String("-")))
            abort();
        // The date: the same as on a plain line with the same date text.
        QUrlInfo plain;
        if (!QFtpDTP::parseDir(
                (u.captured(1) + u.captured(2) + " 1 o g 1 " + u.captured(6) + " n").toUtf8(), QString(), &plain)
            || plain.lastModified() != info.lastModified() || plain.permissions() != info.permissions())
            abort();
    } else {
        if (info.name() != d.captured(3) || info.isDir() != (d.captured(2) == QLatin1String("<DIR>"))
            || (info.isFile() && info.size() != d.captured(2).toLongLong()))
            abort();
        QUrlInfo plain;
        if (!QFtpDTP::parseDir((d.captured(1) + "  1 n").toUtf8(), QString(), &plain)
            || plain.lastModified() != info.lastModified())
            abort();
    }
    return 0;
}
