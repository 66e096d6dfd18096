#pragma once
// How every face answers an exception that escapes start-up or a handler: it
// is shown with its message, and one that is no std::exception with the empty text.

#include <exception>
#include <string>

#include "engine/support/text.h"

namespace vemto {

// Runs `action`; an exception escaping it is handed to `show` as UTF-16 text.
template <class Action, class Show>
void ShowingExceptions(Action&& action, Show&& show) {
    try {
        action();
    } catch (const std::exception& error) {
        show(FromUtf8(error.what()));
    } catch (...) {
        show(std::u16string());
    }
}

}  // namespace vemto
