#include "platform/SharedLibrary.h"

#include <dlfcn.h>

void* OpenSharedLibrary(const char* name, std::string& error) {
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : std::string("cannot load ") + name;
    }
    return library;
}

void* FindSharedLibraryEntry(void* library, const char* libraryName, const char* name, std::string& error) {
    void* entry = library != nullptr ? dlsym(library, name) : nullptr;
    if (entry == nullptr && error.empty())
        error = std::string(libraryName) + " has no " + name;
    return entry;
}
