#pragma once

#include <QString>

// The browser's modules: shared libraries of its own that carry what only some features need,
// loaded on first use so a start never maps their libraries.
//
// The entry function `entryName` of module `fileName`, or null with `error` saying why. Looks
// for the module linked in already (tests), then in the program folder, then on the program's
// library search path (a copy of a build's program run elsewhere finds its build's modules).
// All symbols are bound at once, so a module that does not fit fails here and not mid-use.
// A loaded module stays for the life of the process.
void *LoadModuleEntry(const char *fileName, const char *entryName, QString *error);

// The one object a module's entry function makes, loaded on the first call for its type and kept
// for the life of the process (its engines live as long); null with `error` saying why.
template <typename Module> Module *LoadedModule(const char *fileName, const char *entryName, QString *error)
{
    struct TLoaded {
        Module *Instance = nullptr;
        QString Error;
    };
    static const TLoaded loaded = [&] {
        TLoaded result;
        using TEntry = Module *(*)();
        if (const auto entry = reinterpret_cast<TEntry>(LoadModuleEntry(fileName, entryName, &result.Error)))
            result.Instance = entry();
        return result;
    }();
    if (error)
        *error = loaded.Error;
    return loaded.Instance;
}
