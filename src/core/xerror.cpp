/*
 * Logs asynchronous X errors unless an XErrorTrap is alive; while one is, x_error_handler only
 * adds the error to a global tally. Traps nest: a depth counter switches counting on and off, and
 * each trap keeps the tally's value from when it was made, so its count is a difference. A trap
 * syncs before it starts counting, when asked for its count and before it stops. Errors arrive
 * only when Xlib reads the server's replies, so without these syncs an error could land on the
 * wrong side of the trap.
 */
#include "core/xerror.h"

#include "core/log.h"

#include <cstring>

namespace vestrik {

namespace {

struct RequestName {
    int opcode;
    const char* name;
};

// Every core request, named as in the protocol header.
constexpr RequestName kRequestNames[] = {
    {1, "X_CreateWindow"},
    {2, "X_ChangeWindowAttributes"},
    {3, "X_GetWindowAttributes"},
    {4, "X_DestroyWindow"},
    {5, "X_DestroySubwindows"},
    {6, "X_ChangeSaveSet"},
    {7, "X_ReparentWindow"},
    {8, "X_MapWindow"},
    {9, "X_MapSubwindows"},
    {10, "X_UnmapWindow"},
    {11, "X_UnmapSubwindows"},
    {12, "X_ConfigureWindow"},
    {13, "X_CirculateWindow"},
    {14, "X_GetGeometry"},
    {15, "X_QueryTree"},
    {16, "X_InternAtom"},
    {17, "X_GetAtomName"},
    {18, "X_ChangeProperty"},
    {19, "X_DeleteProperty"},
    {20, "X_GetProperty"},
    {21, "X_ListProperties"},
    {22, "X_SetSelectionOwner"},
    {23, "X_GetSelectionOwner"},
    {24, "X_ConvertSelection"},
    {25, "X_SendEvent"},
    {26, "X_GrabPointer"},
    {27, "X_UngrabPointer"},
    {28, "X_GrabButton"},
    {29, "X_UngrabButton"},
    {30, "X_ChangeActivePointerGrab"},
    {31, "X_GrabKeyboard"},
    {32, "X_UngrabKeyboard"},
    {33, "X_GrabKey"},
    {34, "X_UngrabKey"},
    {35, "X_AllowEvents"},
    {36, "X_GrabServer"},
    {37, "X_UngrabServer"},
    {38, "X_QueryPointer"},
    {39, "X_GetMotionEvents"},
    {40, "X_TranslateCoords"},
    {41, "X_WarpPointer"},
    {42, "X_SetInputFocus"},
    {43, "X_GetInputFocus"},
    {44, "X_QueryKeymap"},
    {45, "X_OpenFont"},
    {46, "X_CloseFont"},
    {47, "X_QueryFont"},
    {48, "X_QueryTextExtents"},
    {49, "X_ListFonts"},
    {50, "X_ListFontsWithInfo"},
    {51, "X_SetFontPath"},
    {52, "X_GetFontPath"},
    {53, "X_CreatePixmap"},
    {54, "X_FreePixmap"},
    {55, "X_CreateGC"},
    {56, "X_ChangeGC"},
    {57, "X_CopyGC"},
    {58, "X_SetDashes"},
    {59, "X_SetClipRectangles"},
    {60, "X_FreeGC"},
    {61, "X_ClearArea"},
    {62, "X_CopyArea"},
    {63, "X_CopyPlane"},
    {64, "X_PolyPoint"},
    {65, "X_PolyLine"},
    {66, "X_PolySegment"},
    {67, "X_PolyRectangle"},
    {68, "X_PolyArc"},
    {69, "X_FillPoly"},
    {70, "X_PolyFillRectangle"},
    {71, "X_PolyFillArc"},
    {72, "X_PutImage"},
    {73, "X_GetImage"},
    {74, "X_PolyText8"},
    {75, "X_PolyText16"},
    {76, "X_ImageText8"},
    {77, "X_ImageText16"},
    {78, "X_CreateColormap"},
    {79, "X_FreeColormap"},
    {80, "X_CopyColormapAndFree"},
    {81, "X_InstallColormap"},
    {82, "X_UninstallColormap"},
    {83, "X_ListInstalledColormaps"},
    {84, "X_AllocColor"},
    {85, "X_AllocNamedColor"},
    {86, "X_AllocColorCells"},
    {87, "X_AllocColorPlanes"},
    {88, "X_FreeColors"},
    {89, "X_StoreColors"},
    {90, "X_StoreNamedColor"},
    {91, "X_QueryColors"},
    {92, "X_LookupColor"},
    {93, "X_CreateCursor"},
    {94, "X_CreateGlyphCursor"},
    {95, "X_FreeCursor"},
    {96, "X_RecolorCursor"},
    {97, "X_QueryBestSize"},
    {98, "X_QueryExtension"},
    {99, "X_ListExtensions"},
    {100, "X_ChangeKeyboardMapping"},
    {101, "X_GetKeyboardMapping"},
    {102, "X_ChangeKeyboardControl"},
    {103, "X_GetKeyboardControl"},
    {104, "X_Bell"},
    {105, "X_ChangePointerControl"},
    {106, "X_GetPointerControl"},
    {107, "X_SetScreenSaver"},
    {108, "X_GetScreenSaver"},
    {109, "X_ChangeHosts"},
    {110, "X_ListHosts"},
    {111, "X_SetAccessControl"},
    {112, "X_SetCloseDownMode"},
    {113, "X_KillClient"},
    {114, "X_RotateProperties"},
    {115, "X_ForceScreenSaver"},
    {116, "X_SetPointerMapping"},
    {117, "X_GetPointerMapping"},
    {118, "X_SetModifierMapping"},
    {119, "X_GetModifierMapping"},
    {127, "X_NoOperation"},
};

// Traps living, and the errors they caught.
int g_trap_depth = 0;
// Only grows, and each trap subtracts its own starting value. Example: an outer trap starts at 0
// and an error arrives; an inner trap then starts at 1 and another error arrives. The inner trap
// reports 1 and the outer trap reports 2.
int g_trapped_errors = 0;

}  // namespace

const char* request_name(int major_code)
{
    for (const RequestName& row : kRequestNames)
        if (row.opcode == major_code)
            return row.name;
    return "Unknown request";
}

int x_error_handler(::Display* display, XErrorEvent* event)
{
    // Counted, not logged, whenever any trap is alive, whichever code sent the failing request.
    if (g_trap_depth > 0) {
        ++g_trapped_errors;
        return 0;
    }
    char text[2000];
    // Zeroed and given one byte less than its size, so the text always ends in a zero even when it
    // fills the buffer.
    std::memset(text, 0, sizeof text);
    XGetErrorText(display, event->error_code, text, sizeof text - 1);
    // The id is cut to its low 32 bits, the width of an X id on the wire, so it fits the unsigned
    // %x.
    log_message(5, "X11 error: [%d] %s. Resource: %x. Request: %s[%d.%d]", event->error_code, text,
                static_cast<unsigned>(event->resourceid & 0xFFFFFFFFu), request_name(event->request_code),
                event->request_code, event->minor_code);
    return 1;
}

XErrorTrap::XErrorTrap(::Display* display) : display_(display)
{
    // Errors from earlier requests are handled here, before the depth rises, so they are logged
    // rather than counted.
    XSync(display_, False);
    before_ = g_trapped_errors;
    ++g_trap_depth;
}

XErrorTrap::~XErrorTrap()
{
    // Syncs before the depth drops, so errors from requests sent under the trap are still counted,
    // not logged.
    XSync(display_, False);
    --g_trap_depth;
}

int XErrorTrap::errors()
{
    // Without this sync, errors from requests already sent but not yet answered would be missing
    // from the count.
    XSync(display_, False);
    return g_trapped_errors - before_;
}

}  // namespace vestrik
