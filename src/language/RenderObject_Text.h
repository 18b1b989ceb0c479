#pragma once

#include "containers/Ptr.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "playback/PlaybackController.h"

// The text drawn for an agent, attached to the agent's node under the empty Symbol. So far only
// the controller that times its reveal: a subtitle bound to the agent hands it its own.
// Main thread only.
class RenderObject_Text {
public:
    // The controller that drives the reveal; null lets the text show whole.
    void SetPlaybackController(PlaybackController* controller) { mpPlaybackController = controller; }
    PlaybackController* GetPlaybackController() const { return mpPlaybackController.Get(); }

    static void RegisterMetaClass(MetaClassDescription* description);

private:
    Ptr<PlaybackController> mpPlaybackController;
};
META_TYPE_NAME(RenderObject_Text, "class RenderObject_Text");
