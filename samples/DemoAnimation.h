#pragma once

// Animation files ("anm") built in code: joint tracks of keyed transforms and the walk cycle's
// root speed. The engine's own writer stores an animation's members without its values, so the
// values block is written here in the form the loader reads (version 4: one type table, the
// values, their flags and names).
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"

#include <string>
#include <vector>

struct DemoTrackKey {
    float mTime;
    Quaternion mRot;
    Vector3 mTrans;
};

struct DemoTrack {
    std::string mName;    // the joint, or "relativeNode" for the root speed
    std::uint32_t mFlags; // the value's flags (its target kind in the top byte)
    std::vector<DemoTrackKey> mKeys;
};

// Value flags: a joint of the skeleton, and a value no target takes (read by name).
inline constexpr std::uint32_t kDemoSkeletonTrack = 0x03000000u;
inline constexpr std::uint32_t kDemoNamedTrack = 0;

// A track of a float value (a texture parameter of a mesh, by its target kind in the top byte
// of the flags and the texture's name), straight from key to key.
struct DemoFloatKey {
    float mTime;
    float mValue;
};

struct DemoFloatTrack {
    std::string mName; // the texture
    std::uint32_t mFlags;
    std::vector<DemoFloatKey> mKeys;
};

// A mesh texture's move U (target kind 17).
inline constexpr std::uint32_t kDemoTextureMoveUTrack = 0x11000000u;

// The file of an animation of that length and those tracks; empty when it does not write or
// read back with every track.
std::string DemoAnimationBytes(const char* name, float length, const std::vector<DemoTrack>& tracks);
std::string DemoFloatAnimationBytes(const char* name, float length, const std::vector<DemoFloatTrack>& tracks);

// A turn of angle degrees about an axis.
Quaternion DemoTurn(const Vector3& axis, float degrees);
