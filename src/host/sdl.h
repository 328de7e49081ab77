// SDL2 for the window, loaded when a window is opened: a headless run neither starts SDL nor
// loads its library and the fifty libraries that come with it.
#pragma once

#include <SDL.h>

#include <string>

// SDL_syswm.h brings Xlib's macros (None, Status, Bool) along: its one function is declared here.
struct SDL_SysWMinfo;
extern "C" DECLSPEC SDL_bool SDLCALL SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info);

namespace host {

// The SDL functions the window calls.
#define ZELK_SDL_FUNCTIONS(F)                                                                      \
    F(CreateRGBSurfaceWithFormatFrom)                                                              \
    F(CreateWindow)                                                                                \
    F(DestroyWindow)                                                                               \
    F(FreeSurface)                                                                                 \
    F(GetCurrentVideoDriver)                                                                       \
    F(GetDisplayUsableBounds)                                                                      \
    F(GetError)                                                                                    \
    F(GetModState)                                                                                 \
    F(GetTicks)                                                                                    \
    F(GetWindowFlags)                                                                              \
    F(GetWindowSurface)                                                                            \
    F(GetWindowWMInfo)                                                                             \
    F(InitSubSystem)                                                                               \
    F(PeepEvents)                                                                                  \
    F(PollEvent)                                                                                   \
    F(PumpEvents)                                                                                  \
    F(Quit)                                                                                        \
    F(SetHint)                                                                                     \
    F(SetWindowFullscreen)                                                                         \
    F(SetWindowTitle)                                                                              \
    F(ShowCursor)                                                                                  \
    F(StartTextInput)                                                                              \
    F(UpdateWindowSurface)                                                                         \
    F(UpperBlit)                                                                                   \
    F(WaitEventTimeout)

struct sdl_library {
#define ZELK_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    ZELK_SDL_FUNCTIONS(ZELK_SDL_POINTER)
#undef ZELK_SDL_POINTER
};

// The library, loaded at the first call; nullptr, with the reason in `error`, when it cannot be
// loaded or lacks one of the functions.
const sdl_library* load_sdl(std::string& error);

} // namespace host
