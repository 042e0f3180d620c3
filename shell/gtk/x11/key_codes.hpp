#pragma once

// Which X key code an accelerator's key stands for on the keyboard as it is set up now. X11 only.
//
// Letters, digits, F-keys and named keys are found by the symbol they type, as users read
// them off their keys. The punctuation keys of an accelerator name a place on the keyboard
// (the key left of 1 for "`"), as the web's key codes do: on many layouts that key types
// another symbol, or the symbol sits on no key of its own, and the accelerator must still work.

#include <string>

typedef struct _XDisplay Display;

namespace lorvane::shell::gtk {

// 0 when the keyboard has no such key.
unsigned key_code_for(Display* display, const std::string& key);

}  // namespace lorvane::shell::gtk
