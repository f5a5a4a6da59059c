#pragma once
// The clock's popup menu and window forms, as the clock script has them:
// every menu, dialog and region goes through HORALUX.hpi's exports.
#include <windows.h>

#include <cstdint>

#include "host/host_records.h"

// The clock's window forms, as the window form dialog numbers them.
enum WindowForm : int32_t {
  kFormStandard = 0,
  kFormCircle = 1,
  kFormPentagon = 2,
  kFormHexagon = 3,
  kFormOctagon = 4,
};

// The menu's items in order: what _DoPopup@16 reports, negated.
enum MenuItem : int32_t {
  kMenuNone = 0,  // dismissed
  kMenuAlarm = 1,
  kMenuSound = 2,
  kMenuForm = 3,
  kMenuDesign = 4,
  kMenuAbout = 5,
  kMenuExit = 6,
};

// Builds the popup menu (slot 0) with the library's exports; returns
// _CreatePopup@16's status.
int32_t MakeClockMenu(HMODULE library);

// Shows the menu at a screen position, owned by the screen's window, and
// carries out the picked item. True when the item was Exit: the caller
// closes the window.
bool RunClockMenu(HostScreen* screen, POINT at);

// Hands the alarm sound to the clock (_SetSoundFName@16; an empty path
// selects the beep) and keeps it as the Alarm Sound dialog's starting name.
// Returns the export's status; on a refusal the previous sound stays.
// MakeClockMenu first: it takes the library.
int32_t SetAlarmSound(const char* path);

// The Alarm Sound item: the open-file dialog listing WAV files, owned by
// the screen's window. A chosen file becomes the alarm sound; Cancel keeps
// the one in force. True when a file was chosen and taken.
bool ChooseAlarmSound(HostScreen* screen);

// Gives the screen's window the form the settings hold (_GetFormType@16).
// Returns the form applied, or -1 when the library refused the region.
int32_t ApplyWindowForm(HostScreen* screen);

// Destroys the menu (_DestroyPopup@16 on its slot) if MakeClockMenu built
// it; nothing otherwise, so it may be called on every way out.
void FreeClockMenu();
