/*
 * Holds one directory entry as plain values: name, owner and group, size, permission bits, type
 * flags and modification time, with virtual setters a subclass can override and non-virtual
 * getters. The default copy operations copy every field, and Q_DECLARE_METATYPE lets the type
 * travel in a QVariant and in queued signals.
 */
#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

// One entry of a remote directory listing.
class QUrlInfo {
public:
    // Octal values equal to the Unix mode bits, each a separate bit, so they can be ORed for
    // setPermissions(): ReadOwner|WriteOwner|ReadGroup gives 0640.
    enum PermissionSpec {
        ReadOwner = 0400,
        WriteOwner = 0200,
        ExeOwner = 0100,
        ReadGroup = 0040,
        WriteGroup = 0020,
        ExeGroup = 0010,
        ReadOther = 0004,
        WriteOther = 0002,
        ExeOther = 0001
    };

    QUrlInfo() = default;
    QUrlInfo(const QUrlInfo&) = default;
    QUrlInfo& operator=(const QUrlInfo&) = default;
    virtual ~QUrlInfo();

    virtual void setName(const QString& name) { m_name = name; }
    virtual void setDir(bool b) { m_isDir = b; }
    virtual void setFile(bool b) { m_isFile = b; }
    virtual void setSymLink(bool b) { m_isSymLink = b; }
    virtual void setOwner(const QString& s) { m_owner = s; }
    virtual void setGroup(const QString& s) { m_group = s; }
    virtual void setSize(qint64 size) { m_size = size; }
    virtual void setWritable(bool b) { m_isWritable = b; }
    virtual void setReadable(bool b) { m_isReadable = b; }
    virtual void setPermissions(int p) { m_permissions = p; }
    virtual void setLastModified(const QDateTime& dt) { m_lastModified = dt; }

    QString name() const { return m_name; }
    bool isDir() const { return m_isDir; }
    bool isFile() const { return m_isFile; }
    bool isSymLink() const { return m_isSymLink; }
    QString owner() const { return m_owner; }
    QString group() const { return m_group; }
    qint64 size() const { return m_size; }
    bool isWritable() const { return m_isWritable; }
    bool isReadable() const { return m_isReadable; }
    int permissions() const { return m_permissions; }
    QDateTime lastModified() const { return m_lastModified; }
    // An entry counts as valid only when it has a name, so a default-constructed one is not valid.
    bool isValid() const { return !m_name.isEmpty(); }

private:
    QString m_name;
    QString m_owner;
    QString m_group;
    QDateTime m_lastModified;
    qint64 m_size = 0;
    int m_permissions = 0;
    bool m_isDir = false;
    bool m_isFile = false;
    bool m_isSymLink = false;
    bool m_isWritable = false;
    bool m_isReadable = false;
};

Q_DECLARE_METATYPE(QUrlInfo)
