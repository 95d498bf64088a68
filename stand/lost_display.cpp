// The end of the program when the connection to the display is lost. The
// windows are gone with it, so nothing more can be shown or asked, and the
// window system cannot return to the work it was called from: the
// temporary of a picture being made is removed, as a stop signal that ends
// the program at once removes it, the loss is reported on standard error
// and the program ends with its own status.
#include "stand/lost_display.h"

#include "core/engine_globals.h"
#include "model/render_settings.h"
#include "platform/kernel/replace_file.h"
#include "stand/exit_engine.h"

#include <cstdio>
#include <cstdlib>

void EndOnLostDisplay()
{
    KernelTemporaryRemoveAll();
    std::fflush(stdout);
    const RenderSettings *s = g_vorn ? g_vorn->renderSettings : nullptr;
    if (s && s->progress)
        std::fprintf(stderr, "Connection to the display lost: picture %s not made, the incomplete one removed\n",
                     s->fileName);
    else
        std::fprintf(stderr, "Connection to the display lost\n");
    std::fflush(stderr);
    std::exit(EXIT_DISPLAY_LOST);
}
