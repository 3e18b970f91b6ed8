#include "game/trigger.h"

#include "sound/audio.h"

Trigger::Trigger(Entity* owner_in) : owner(owner_in) {}

void Trigger::destroy(Audio& audio) {
    if (source != -1) audio.delete_source(source);
    if (loop_source != -1) audio.delete_source(loop_source);
    source = loop_source = -1;
}
