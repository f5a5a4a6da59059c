// DrawHand: one hand as a dark rim line with a bright core drawn back over it.
#include "clock/clock_engine.h"
#include "clock/hand_geometry.h"

void DrawHand(int32_t length, int32_t angle, int32_t width, COLORREF innerColor,
              COLORREF outerColor) {
  HDC dc = clockScreen->hdc;
  const HandEnd end = HandEndOf(length, angle);
  const int32_t tipX = kFaceCentreX + end.dx, tipY = kFaceCentreY + end.dy;

  MoveToEx(dc, kFaceCentreX, kFaceCentreY, nullptr);
  HPEN outer = CreatePen(PS_SOLID, width, outerColor);
  if (!outer) return;
  HGDIOBJ kept = SelectObject(dc, outer);
  LineTo(dc, tipX, tipY);

  HPEN inner = CreatePen(PS_SOLID, width - 2, innerColor);
  if (!inner) {
    SelectObject(dc, kept);
    DeleteObject(outer);
    return;
  }
  SelectObject(dc, inner);
  DeleteObject(outer);
  LineTo(dc, kFaceCentreX, kFaceCentreY);
  SelectObject(dc, kept);
  DeleteObject(inner);
}
