// Helpers for the tests that need a display.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// Dispatches window messages for a while. Quit messages (the last window's going posts one) are
// dropped, so the windows of later tests still get their messages.
void PumpMessagesFor(DWORD ms);

// A window's client area as the screen shows it, top row first, pixels 0x00RRGGBB.
std::vector<uint32_t> CaptureClientArea(HWND hwnd, int* width, int* height);

inline int RedOf(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int GreenOf(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int BlueOf(uint32_t p) { return static_cast<int>(p & 0xFF); }
// True when each channel differs by at most tolerance.
bool ColoursNear(uint32_t a, uint32_t b, int tolerance);
