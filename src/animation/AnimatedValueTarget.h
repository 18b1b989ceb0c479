#pragma once

#include "containers/Ptr.h"

class AnimationValueInterfaceBase;
class PlaybackController;

// An agent attachment of a library above animation that takes animated values from the
// animation manager: the mover (motion), the mesh render object (mesh) and the style (chore).
// The attachment stays its library's: the manager reaches it through AnimationHooks, never
// owns or deletes it, and asks for it again at each use. Main thread only.
class AnimatedValueTarget {
public:
    // Which of the target's inputs a value is given to.
    enum Route {
        eRouteMover,       // target kind 4: "absoluteNode" and "relativeNode" transforms
        eRouteMeshTexture, // target kinds 16 to 31
        eRouteMeshVertex,  // target kinds 64 to 96
        eRouteStyle,       // kValueStyleTarget
    };

    AnimatedValueTarget() = default;
    AnimatedValueTarget(const AnimatedValueTarget&) = default;
    AnimatedValueTarget& operator=(const AnimatedValueTarget&) = default;
    virtual ~AnimatedValueTarget() = default;

    // Files the value under the controller; false when the target refuses it (the manager does
    // not use the answer).
    virtual bool AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value,
                                  Route route) = 0;
    // The controller was killed: every contribution it made goes. The mover watches its
    // controllers itself and is not told.
    virtual void RemoveAnimatedValues(PlaybackController* /*controller*/) {}
    // Once per frame, from AnimationManager::Update with the mesh bit (the mesh's animated
    // textures).
    virtual void UpdateAnimatedValues() {}
};
