// The Linux shell's key names: which X key symbol reaches the engine's bindings under which name.
#pragma once

// The binding name of an X key symbol, null for a key the bindings cannot name. The names are
// the Windows shell's, so one binding file serves both programs; letters keep the Linux names
// "a", "d", "s" and "w" (other letters reach the game as typed characters), and a keypad key has
// one name whatever Num Lock says, so its press and its release always match.
const char* x_key_name(unsigned long keysym);
