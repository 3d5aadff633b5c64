// <windows.h> for the Windows back-ends (*_win.cpp only): without the parts
// they never use and without the min and max macros that break std::min.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
