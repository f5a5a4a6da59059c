// Window regions (ellipse, polygon) and the window measures a script needs
// to place them.
#include "host/exports.h"
#include "host/host_view.h"
#include "window/window_shape_ellipse.h"
#include "window/window_shape_measures.h"
#include "window/window_shape_polygon.h"

namespace {
// Asks the system afresh on every call, always in the same order: frame,
// border, caption, client rectangle, placement, and last the screen's width
// or height for the kind that asks for it. A failed query leaves its facts 0.
int32_t WindowMetric(int32_t kind, const HostScreen* screen) {
  WindowFacts facts{};
  facts.frame = GetSystemMetrics(SM_CXFRAME);
  facts.border = GetSystemMetrics(SM_CXBORDER);
  facts.caption = GetSystemMetrics(SM_CYCAPTION);
  RECT client{};
  GetClientRect(screen->hwnd, &client);
  facts.clientWidth = client.right;
  facts.clientHeight = client.bottom;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(screen->hwnd, &placement);
  facts.showCmd = placement.showCmd;
  facts.minX = placement.ptMinPosition.x;
  facts.minY = placement.ptMinPosition.y;
  facts.maxX = placement.ptMaxPosition.x;
  facts.maxY = placement.ptMaxPosition.y;
  facts.normalLeft = placement.rcNormalPosition.left;
  facts.normalTop = placement.rcNormalPosition.top;
  if (kind == kMeasureScreenWidth) facts.screenWidth = GetSystemMetrics(SM_CXSCREEN);
  if (kind == kMeasureScreenHeight) facts.screenHeight = GetSystemMetrics(SM_CYSCREEN);
  return SelectWindowMeasure(kind, facts);
}

// The window owns a region it accepted; one it refused is ours to delete.
void GiveRegion(HWND hwnd, HRGN region) {
  if (!SetWindowRgn(hwnd, region, TRUE)) DeleteObject(region);
}
}  // namespace

HORALUX_EXPORT GetSysMet(HostScreen* screen, int32_t kind, int32_t, int32_t) {
  return GuardExport(0, [&] { return SysMetResult(WindowMetric(SysMetKind(kind), screen)); });
}

HORALUX_EXPORT EllipRgn(HostScreen* screen, int32_t width, int32_t height, int32_t flags) {
  return GuardExport(0, [&] {
    EllipseRequest request{};
    request.caption = WindowMetric(kMeasureCaption, screen);
    request.clientWidth = WindowMetric(kMeasureClientWidth, screen);
    request.clientHeight = WindowMetric(kMeasureClientHeight, screen);
    request.width = width;
    request.height = height;
    request.flags = DecodeEllipseFlags(flags);
    request.imageWidth = screen->width;
    request.imageHeight = screen->height;
    request.cursorX = screen->cursorX;
    request.cursorY = screen->cursorY;
    const RegionBox box = EllipseBox(request);
    // A region that could not be made must not wipe the window's shape.
    if (HRGN region = CreateEllipticRgn(box.left, box.top, box.right, box.bottom)) {
      GiveRegion(screen->hwnd, region);
    }
    return EllipseResult(request.caption);
  });
}

HORALUX_EXPORT InvCapt(HostScreen* screen, int32_t offset, int32_t use, int32_t) {
  return GuardExport(0, [&] {
    SetCaptionOffset(WindowMetric(kMeasureCaption, screen), offset, use);
    return kShapeOk;
  });
}

HORALUX_EXPORT SetPolygon(HostVar* var, int32_t count, int32_t offset, int32_t) {
  return GuardExport(kShapeBadPolygon, [&] {
    return TakePolygon(ViewOfVar(var), count, offset);
  });
}

HORALUX_EXPORT PolyRgn(HostScreen* screen, int32_t winding, int32_t, int32_t) {
  return GuardExport(kShapeBadPolygon, [&] {
    // Without an accepted polygon there are no points; some systems would
    // still build an empty region from none.
    if (!polygonPoints) return kShapeBadPolygon;
    HRGN region = CreatePolygonRgn(reinterpret_cast<const POINT*>(polygonPoints), polygonCount,
                                   winding ? WINDING : ALTERNATE);
    if (!region) return kShapeBadPolygon;
    GiveRegion(screen->hwnd, region);
    return kShapeOk;
  });
}
