#pragma once

#include <string>

// Libraries loaded when first needed rather than when the process starts (SDL2, FFmpeg): a run
// that never needs them maps none of what they pull in. Safe from any thread.

// Opens the library for the life of the process; null, with the reason in error, when it cannot.
void* OpenSharedLibrary(const char* name, std::string& error);

// The entry point of the library opened as libraryName; null in out when it is missing, the
// reason then going into error unless an earlier one is there.
void* FindSharedLibraryEntry(void* library, const char* libraryName, const char* name, std::string& error);

template <class F>
bool FindSharedLibraryEntry(void* library, const char* libraryName, const char* name, F& out, std::string& error) {
    out = reinterpret_cast<F>(FindSharedLibraryEntry(library, libraryName, name, error));
    return out != nullptr;
}
