/*
 * Unloading only clears the loaded flag; no buffer is freed here.
 */
#include "bsp_q3.h"

void Bsp::unload(Graphics&) { loaded = false; }
