#pragma once

#include <QString>

// Mounts made by a test and seen by no one else. enter() gives the process its own mount namespace
// (call it first thing in main, before any thread starts); mounts made afterwards vanish with the
// process and need no cleaning up. Every function returns an empty text on success, otherwise why not.
namespace PrivateMounts {

QString enter();
bool entered();

// Mounts a tmpfs on an existing folder; options as for mount(8), e.g. "ro,size=64k".
QString mountTmpfs(const QString& folder, const QString& options);

// Makes a mount read-only in place, keeping what it holds.
QString remountReadOnly(const QString& folder);

// Takes down every mount made here, last first, so temporary folders can be removed.
void unmountAll();

} // namespace PrivateMounts
