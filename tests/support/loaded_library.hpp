// A shared library loaded at run time by path, as a host loads it
// (LoadLibrary and GetProcAddress on Windows, dlopen and dlsym elsewhere),
// for the programs that must not link the library they call.
#ifndef VOSSFILTERS_TESTS_LOADED_LIBRARY_HPP
#define VOSSFILTERS_TESTS_LOADED_LIBRARY_HPP

#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace loaded_library {

#ifdef _WIN32
using Handle = HMODULE;
inline Handle Open(const std::string& path) { return LoadLibraryA(path.c_str()); }
inline void Close(Handle h) { FreeLibrary(h); }
template <typename Fn>
Fn Find(Handle h, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(h, name)));
}
#else
using Handle = void*;
inline Handle Open(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
inline void Close(Handle h) { dlclose(h); }
template <typename Fn>
Fn Find(Handle h, const char* name) {
    return reinterpret_cast<Fn>(dlsym(h, name));
}
#endif

}  // namespace loaded_library

#endif
