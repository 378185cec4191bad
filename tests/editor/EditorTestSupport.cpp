#include "EditorTestSupport.h"

#include <X11/Xlib.h>

namespace editor_test
{
// Without a window manager on the virtual display, the framework's windows ask
// for atoms that do not exist; a JUCE application forgives those X errors, a
// console test program must say so itself.
void forgiveXErrors()
{
    static const bool installed = []
    {
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
        return true;
    }();
    juce::ignoreUnused (installed);
}
} // namespace editor_test
