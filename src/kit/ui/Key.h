#pragma once

namespace kit {

// The keys of a keyboard that edit or move the caret in a text input, as
// opposed to the characters it types (those arrive as text).
enum class Key { Backspace, Return, Tab, Left, Right, Up, Down, Delete, Home, End };

}  // namespace kit
