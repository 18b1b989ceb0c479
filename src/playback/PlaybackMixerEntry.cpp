#include "playback/PlaybackMixerEntry.h"

PlaybackMixerEntry::~PlaybackMixerEntry() = default;
