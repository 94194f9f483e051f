#pragma once

#include <X11/Xlib.h>

// Windows put on an Xvfb screen with no window manager raise harmless X
// errors, which would otherwise end the process; JUCE installs a handler of
// its own only in standalone applications.
inline void ignoreHarmlessXErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
