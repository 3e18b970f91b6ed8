// The server build's voice transport: it keeps the sender id and moves no voice.
#include "sound/voice.h"

void Voice::init(Audio&, unsigned short id) { sender_id = id; }
void Voice::destroy() {}
