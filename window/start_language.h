#pragma once
// The language a program starts in, as this system tells it: on POSIX systems
// from the locale variables, on Windows from the user's UI language; either way
// VEMTO_LANG ("ja" or "en") forces one. Every face calls this once at start.

#include "window/language.h"

namespace vemto {

Language StartLanguage();

}  // namespace vemto
