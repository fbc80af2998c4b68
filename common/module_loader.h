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

// A module's one object, made by its entry function, or null with the reason.
template <typename Module> struct TLoadedModule {
    Module *Instance = nullptr;
    QString Error;
};

template <typename Module> TLoadedModule<Module> LoadModule(const char *fileName, const char *entryName)
{
    TLoadedModule<Module> loaded;
    using TEntry = Module *(*)();
    if (const auto entry = reinterpret_cast<TEntry>(LoadModuleEntry(fileName, entryName, &loaded.Error)))
        loaded.Instance = entry();
    return loaded;
}
