// Apart from SdlWindow.cpp: the system window headers define macros
// (None, Bool, Status, ...) that the kit's own names would run into.
#include <SDL.h>
#include <SDL_syswm.h>

namespace kit {

// The descriptor of the display connection behind `window`, or -1 where it
// cannot be had (SDL's dummy driver, a display server other than X11).
int sdlDisplayConnection(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
#if defined(SDL_VIDEO_DRIVER_X11)
    if (window && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display)
        return ConnectionNumber(info.info.x11.display);
#else
    (void)window;
    (void)info;
#endif
    return -1;
}

}  // namespace kit
