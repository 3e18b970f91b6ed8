#include "sound/voice.h"

void Voice::init(Audio&, unsigned short id) { sender_id = id; }
void Voice::destroy() {}
