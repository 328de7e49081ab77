/*
 * Opens the SDL2 shared library at run time and looks up each function by name, handing out one
 * process-wide table of pointers once every lookup has succeeded.
 */
#include "host/sdl.h"

#include <dlfcn.h>

namespace host {

namespace {

constexpr const char* library_name = "libSDL2-2.0.so.0";

} // namespace

const sdl_library* load_sdl(std::string& error) {
    static sdl_library library;
    static bool loaded = false;
    if (loaded) return &library;
    void* handle = dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = std::string("cannot load SDL2: ") + (reason ? reason : library_name);
        return nullptr;
    }
    // Lookups fill a local table, so a failed attempt leaves the shared one untouched and the next
    // call tries again.
    sdl_library found;
    bool complete = true;
#define ZELK_SDL_LOOKUP(name)                                                                      \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(handle, "SDL_" #name));              \
    if (!found.name) {                                                                             \
        error = std::string(library_name) + " has no SDL_" #name;                                  \
        complete = false;                                                                          \
    }
    ZELK_SDL_FUNCTIONS(ZELK_SDL_LOOKUP)
#undef ZELK_SDL_LOOKUP
    if (!complete) {
        dlclose(handle);
        return nullptr;
    }
    // The handle stays open from here on, since the stored pointers lead into the library's code.
    library = found;
    loaded = true;
    return &library;
}

} // namespace host
