#pragma once

#include <QString>

// Putting a prepared folder in place of another in one step: the two are exchanged
// (renameat2 with RENAME_EXCHANGE) when the target exists, the prepared one is renamed onto the
// target's name when it does not. Where the filesystem cannot exchange (EINVAL), the target is
// renamed aside, the prepared folder renamed in, and the target renamed back when that fails.
// After a swap the old target is at `prepared`'s path, or, after the fallback, at that path with
// ".old" added: keep `prepared` in a folder of its own and remove that folder afterwards.
class FolderSwap {
public:
    virtual ~FolderSwap() = default;

    // True when `prepared` is in place; `error` says why not.
    bool swap(const QString& prepared, const QString& target, QString* error = nullptr) const;

protected:
    // The system steps, each 0 on success, else the error number (tests replace them).
    virtual int exchange(const QString& a, const QString& b) const;
    virtual int rename(const QString& from, const QString& to) const;
};
