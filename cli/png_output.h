#pragma once
// Writes a simulated screen as a PNG: full-colour screens as 8-bit RGB,
// palette screens as indexed PNGs with the installed palette.
#include <string>

#include "hostemu/sim_screen.h"

// Returns an empty string on success, else what went wrong.
std::string WriteScreenPng(const SimScreen& screen, const std::string& path);
