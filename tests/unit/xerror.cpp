// The request-name table against the protocol header, so no row can be wrong.
// gtest first: Xlib defines None as a macro.
#include <gtest/gtest.h>

#include "core/xerror.h"

#include <X11/Xproto.h>

#include <set>
#include <string>

namespace {

// One expected row: an opcode and the exact string request_name must return for it.
struct Request {
    int opcode;
    const char* name;
};

// Stringizing puts each macro's own spelling in as the name, and its value from Xproto.h as the
// opcode. A row therefore cannot pair a name with the wrong number, and request_name must return
// names spelled with the X_ prefix.
#define ROW(macro) {macro, #macro}
// Core requests in the order Xproto.h numbers them. Extension requests are not listed, so their
// codes fall under the unknown test.
const Request kCoreRequests[] = {
    ROW(X_CreateWindow),
    ROW(X_ChangeWindowAttributes),
    ROW(X_GetWindowAttributes),
    ROW(X_DestroyWindow),
    ROW(X_DestroySubwindows),
    ROW(X_ChangeSaveSet),
    ROW(X_ReparentWindow),
    ROW(X_MapWindow),
    ROW(X_MapSubwindows),
    ROW(X_UnmapWindow),
    ROW(X_UnmapSubwindows),
    ROW(X_ConfigureWindow),
    ROW(X_CirculateWindow),
    ROW(X_GetGeometry),
    ROW(X_QueryTree),
    ROW(X_InternAtom),
    ROW(X_GetAtomName),
    ROW(X_ChangeProperty),
    ROW(X_DeleteProperty),
    ROW(X_GetProperty),
    ROW(X_ListProperties),
    ROW(X_SetSelectionOwner),
    ROW(X_GetSelectionOwner),
    ROW(X_ConvertSelection),
    ROW(X_SendEvent),
    ROW(X_GrabPointer),
    ROW(X_UngrabPointer),
    ROW(X_GrabButton),
    ROW(X_UngrabButton),
    ROW(X_ChangeActivePointerGrab),
    ROW(X_GrabKeyboard),
    ROW(X_UngrabKeyboard),
    ROW(X_GrabKey),
    ROW(X_UngrabKey),
    ROW(X_AllowEvents),
    ROW(X_GrabServer),
    ROW(X_UngrabServer),
    ROW(X_QueryPointer),
    ROW(X_GetMotionEvents),
    ROW(X_TranslateCoords),
    ROW(X_WarpPointer),
    ROW(X_SetInputFocus),
    ROW(X_GetInputFocus),
    ROW(X_QueryKeymap),
    ROW(X_OpenFont),
    ROW(X_CloseFont),
    ROW(X_QueryFont),
    ROW(X_QueryTextExtents),
    ROW(X_ListFonts),
    ROW(X_ListFontsWithInfo),
    ROW(X_SetFontPath),
    ROW(X_GetFontPath),
    ROW(X_CreatePixmap),
    ROW(X_FreePixmap),
    ROW(X_CreateGC),
    ROW(X_ChangeGC),
    ROW(X_CopyGC),
    ROW(X_SetDashes),
    ROW(X_SetClipRectangles),
    ROW(X_FreeGC),
    ROW(X_ClearArea),
    ROW(X_CopyArea),
    ROW(X_CopyPlane),
    ROW(X_PolyPoint),
    ROW(X_PolyLine),
    ROW(X_PolySegment),
    ROW(X_PolyRectangle),
    ROW(X_PolyArc),
    ROW(X_FillPoly),
    ROW(X_PolyFillRectangle),
    ROW(X_PolyFillArc),
    ROW(X_PutImage),
    ROW(X_GetImage),
    ROW(X_PolyText8),
    ROW(X_PolyText16),
    ROW(X_ImageText8),
    ROW(X_ImageText16),
    ROW(X_CreateColormap),
    ROW(X_FreeColormap),
    ROW(X_CopyColormapAndFree),
    ROW(X_InstallColormap),
    ROW(X_UninstallColormap),
    ROW(X_ListInstalledColormaps),
    ROW(X_AllocColor),
    ROW(X_AllocNamedColor),
    ROW(X_AllocColorCells),
    ROW(X_AllocColorPlanes),
    ROW(X_FreeColors),
    ROW(X_StoreColors),
    ROW(X_StoreNamedColor),
    ROW(X_QueryColors),
    ROW(X_LookupColor),
    ROW(X_CreateCursor),
    ROW(X_CreateGlyphCursor),
    ROW(X_FreeCursor),
    ROW(X_RecolorCursor),
    ROW(X_QueryBestSize),
    ROW(X_QueryExtension),
    ROW(X_ListExtensions),
    ROW(X_ChangeKeyboardMapping),
    ROW(X_GetKeyboardMapping),
    ROW(X_ChangeKeyboardControl),
    ROW(X_GetKeyboardControl),
    ROW(X_Bell),
    ROW(X_ChangePointerControl),
    ROW(X_GetPointerControl),
    ROW(X_SetScreenSaver),
    ROW(X_GetScreenSaver),
    ROW(X_ChangeHosts),
    ROW(X_ListHosts),
    ROW(X_SetAccessControl),
    ROW(X_SetCloseDownMode),
    ROW(X_KillClient),
    ROW(X_RotateProperties),
    ROW(X_ForceScreenSaver),
    ROW(X_SetPointerMapping),
    ROW(X_GetPointerMapping),
    ROW(X_SetModifierMapping),
    ROW(X_GetModifierMapping),
    ROW(X_NoOperation),
};
#undef ROW

TEST(RequestName, EveryCoreRequestIsNamedAsInTheProtocolHeader)
{
    // The count guards the table itself: dropping or duplicating a row changes it, while a missing
    // name would still pass the loop below.
    ASSERT_EQ(std::size(kCoreRequests), 120u);
    // EXPECT_STREQ compares contents, so request_name may return any pointer whose text matches.
    for (const Request& r : kCoreRequests)
        EXPECT_STREQ(vestrik::request_name(r.opcode), r.name) << "opcode " << r.opcode;
}

// Every code from -1 to 256 that is not a core opcode must map to the single fallback string:
// negatives, any gaps between opcodes, and values above them.
TEST(RequestName, OtherCodesAreUnknown)
{
    // The set is built from the table, so adding a row here moves that code from this test to the
    // naming test.
    std::set<int> core;
    for (const Request& r : kCoreRequests)
        core.insert(r.opcode);
    // The range runs one past each end of a byte's values, covering -1 and 256 as well as 0 to
    // 255.
    for (int code = -1; code <= 256; ++code)
        if (!core.count(code)) {
            EXPECT_STREQ(vestrik::request_name(code), "Unknown request") << "code " << code;
        }
}

}  // namespace
