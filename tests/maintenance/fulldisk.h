#pragma once

#include <sqlite3.h>

// An SQLite file layer over the normal one whose writes fail once a byte budget is spent: with
// SQLITE_FULL a disk that fills up in the middle of a copy, with SQLITE_PERM (and no budget) a
// folder the account may not write into, for an account such as root that the file system lets
// write anywhere.
namespace fulldisk
{

inline constexpr const char *Name = "full-disk";

struct File {
    sqlite3_file base;
    sqlite3_file *real; // the normal layer's file, kept right behind this struct
};

inline sqlite3_vfs *realVfs = nullptr;
inline sqlite3_vfs vfs;
inline sqlite3_io_methods methods;
inline sqlite3_int64 budget = 0;
inline int refusal = SQLITE_FULL;

inline sqlite3_file *real(sqlite3_file *f)
{
    return reinterpret_cast<File *>(f)->real;
}

inline int write(sqlite3_file *f, const void *data, int n, sqlite3_int64 offset)
{
    if (budget < n)
        return refusal;
    budget -= n;
    return real(f)->pMethods->xWrite(real(f), data, n, offset);
}

inline int open(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *p = reinterpret_cast<File *>(file);
    p->real = reinterpret_cast<sqlite3_file *>(p + 1);
    const int rc = realVfs->xOpen(realVfs, name, p->real, flags, outFlags);
    p->base.pMethods = p->real->pMethods ? &methods : nullptr;
    return rc;
}

// Registers the layer (once) and gives it `bytes` to write before writes fail with `code`.
inline void install(sqlite3_int64 bytes, int code = SQLITE_FULL)
{
    budget = bytes;
    refusal = code;
    if (realVfs)
        return;
    realVfs = sqlite3_vfs_find(nullptr);
    vfs = *realVfs;
    vfs.zName = Name;
    vfs.szOsFile = int(sizeof(File)) + realVfs->szOsFile;
    vfs.xOpen = open;
    vfs.pNext = nullptr;
    methods = {};
    methods.iVersion = 1;
    methods.xClose = [](sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); };
    methods.xRead = [](sqlite3_file *f, void *d, int n, sqlite3_int64 o) {
        return real(f)->pMethods->xRead(real(f), d, n, o);
    };
    methods.xWrite = write;
    methods.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) {
        return real(f)->pMethods->xTruncate(real(f), size);
    };
    methods.xSync = [](sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
    methods.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
        return real(f)->pMethods->xFileSize(real(f), size);
    };
    methods.xLock = [](sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); };
    methods.xUnlock = [](sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
    methods.xCheckReservedLock = [](sqlite3_file *f, int *out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
    };
    methods.xFileControl = [](sqlite3_file *f, int op, void *arg) {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
    };
    methods.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
    methods.xDeviceCharacteristics = [](sqlite3_file *f) {
        return real(f)->pMethods->xDeviceCharacteristics(real(f));
    };
    sqlite3_vfs_register(&vfs, 0);
}

} // namespace fulldisk
