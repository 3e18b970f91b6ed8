// The Windows shell's key names: which virtual-key code reaches the engine's bindings under which name.
#pragma once

// The binding name of a virtual-key code of a key press or release, null for a key the bindings
// do not name (punctuation and the rest: their characters still arrive as typed text). Letters
// and digits are named by their own upper-case character.
const char* virtual_key_name(unsigned code);
