/*
 * Finds an exported function in one of the program's shared libraries. It tries an already loaded
 * copy first, then the program folder, then the library search path, and reports the loader's
 * message on failure.
 */
#include "common/module_loader.h"

#include "common/global.h"

#include <QFile>

#include <dlfcn.h>

void *LoadModuleEntry(const char *fileName, const char *entryName, QString *error)
{
    void *handle = dlopen(fileName, RTLD_NOW | RTLD_NOLOAD);
    QString firstError;
    if (!handle) {
        const QString path = ProgramFolder + QLatin1String(fileName);
        handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW);
        if (!handle)
            firstError = QString::fromLocal8Bit(dlerror());
    }
    // When this last attempt fails too, the error passed back is the one from the program-folder
    // attempt.
    if (!handle)
        handle = dlopen(fileName, RTLD_NOW);
    if (!handle) {
        if (error)
            *error = firstError;
        return nullptr;
    }
    void *entry = dlsym(handle, entryName);
    if (!entry && error)
        *error = QString::fromLocal8Bit(dlerror());
    return entry;
}
