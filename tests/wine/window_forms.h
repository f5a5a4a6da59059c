#pragma once
// The clock's window forms as window regions, for the app's tests. A form
// is the figure inscribed in the 240 x 240 client area, which lies 3 right
// of and caption + 3 below the window's corner: the region must stay inside
// the client area, be symmetric about its vertical axis, hold its centre
// and not its corners, and have the figure's area (regular polygons
// differ by 8 % or more, so 2.5 % tells them apart whatever way up they stand).
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace window_forms {
constexpr int kClient = 240;
constexpr int kFrame = 3;

inline long RegionArea(HRGN region) {
  const DWORD size = GetRegionData(region, 0, nullptr);
  std::vector<uint8_t> bytes(size);
  auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
  if (size == 0 || GetRegionData(region, size, data) == 0) return 0;
  const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
  long area = 0;
  for (DWORD i = 0; i < data->rdh.nCount; ++i) {
    area += (rects[i].right - rects[i].left) * (rects[i].bottom - rects[i].top);
  }
  return area;
}

// Area of the form with circumradius 120: the circle, or the regular polygon.
inline double FormArea(int form) {
  const double pi = std::acos(-1.0), r = kClient / 2.0;
  const int sides[] = {0, 0, 5, 6, 8};
  if (form == 1) return pi * r * r;
  return sides[form] / 2.0 * r * r * std::sin(2 * pi / sides[form]);
}

// Whether the window (of any process) has the region of the form: none for
// the standard form 0.
inline ::testing::AssertionResult HasFormRegion(HWND window, int form) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  const int kind = GetWindowRgn(window, region);
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  if (form == 0) {
    if (kind != ERROR) result = ::testing::AssertionFailure() << "a region for the standard form";
    DeleteObject(region);
    return result;
  }
  if (kind == ERROR) {
    DeleteObject(region);
    return ::testing::AssertionFailure() << "no region for form " << form;
  }
  const int left = kFrame, top = GetSystemMetrics(SM_CYCAPTION) + kFrame;
  RECT box{};
  GetRgnBox(region, &box);
  const long area = RegionArea(region);
  const double want = FormArea(form);
  const POINT centre{left + kClient / 2, top + kClient / 2};
  const POINT corners[] = {{left + 1, top + 1},
                           {left + kClient - 2, top + 1},
                           {left + 1, top + kClient - 2},
                           {left + kClient - 2, top + kClient - 2}};
  bool cornerInside = false;
  for (const POINT& p : corners) cornerInside = cornerInside || PtInRegion(region, p.x, p.y);
  if (box.left < left || box.top < top || box.right > left + kClient + 1 ||
      box.bottom > top + kClient + 1) {
    result = ::testing::AssertionFailure() << "box leaves the client area";
  } else if (std::abs((box.left - left) - (left + kClient - box.right)) > 1) {
    result = ::testing::AssertionFailure() << "not symmetric";
  } else if (std::fabs(area - want) > 0.025 * want) {
    result = ::testing::AssertionFailure() << "area " << area << ", the form's " << want;
  } else if (!PtInRegion(region, centre.x, centre.y) || cornerInside) {
    result = ::testing::AssertionFailure() << "centre outside or a corner inside";
  }
  DeleteObject(region);
  return result << " (form " << form << ", box " << box.left << "," << box.top << "-" << box.right
                << "," << box.bottom << ", area " << area << ", client at " << left << "," << top
                << ")";
}
}  // namespace window_forms
