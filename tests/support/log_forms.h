#pragma once
// The forms a generated log is crossed with: S98 on a logger's 1 ms clock, S98
// on the usual 10 ms ticks, and VGM (converted from the S98).

#include <cstdint>

namespace vemto::testing {

enum class Form { S98Ms, S98TenMs, Vgm };
inline constexpr Form kForms[] = {Form::S98Ms, Form::S98TenMs, Form::Vgm};

inline const char* FormName(Form form) {
    switch (form) {
        case Form::S98Ms: return "S98, 1 ms ticks";
        case Form::S98TenMs: return "S98, 10 ms ticks";
        case Form::Vgm: return "VGM";
    }
    return "";
}

// The file name's extension of the form, and of the loop or song files written from it.
inline const char* ExtensionOf(Form form) { return form == Form::Vgm ? ".vgm" : ".s98"; }

// The S98 tick of the form in ms (the S98 the VGM is converted from: 1 ms).
inline uint32_t TickMsOf(Form form) { return form == Form::S98TenMs ? 10 : 1; }

}  // namespace vemto::testing
