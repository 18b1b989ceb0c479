#include "DemoAnimation.h"

#include "DemoFiles.h"

#include "animation/Animation.h"
#include "animation/KeyframedValue.h"
#include "animation/KeyframedValueInterface.h"
#include "animation/TransformType.h"
#include "core/Symbol.h"
#include "core/math/Transform.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/StreamTestFiles.h"

#include <algorithm>
#include <cmath>

namespace {

using KeyedTransform = KeyframedValue<Transform>;

void AddClasses(std::vector<StreamClass>& into, const std::vector<StreamClass>& more) {
    for (const StreamClass& c : more) {
        if (std::find(into.begin(), into.end(), c) == into.end())
            into.push_back(c);
    }
}

std::string LE16(std::uint16_t value) {
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

} // namespace

Quaternion DemoTurn(const Vector3& axis, float degrees) {
    const float half = degrees * 3.14159265f / 360.0f;
    const float s = std::sin(half);
    return Quaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(half));
}

namespace {

// The animation of the tracks, all of the one keyed type: the engine writes its members, and
// the values block after them is written here. addKeys(track, keyed) fills a track's keys.
template <class Keyed, class Track, class AddKeys>
std::string KeyedAnimationBytes(const char* name, float length, const std::vector<Track>& tracks, AddKeys addKeys) {
    ObjectStreams streams;
    Animation animation;
    animation.mName = Symbol(name);
    animation.mLength = length;
    const ObjectStreams::Written head = streams.Write(animation);
    // The writer's own block holds the value count 0 and nothing else: replaced below.
    const std::string emptyBlock = Block(LE32(0));
    const std::string& body = head.mFile.mBody;
    if (head.mResult == eMetaOp_Fail || body.size() < emptyBlock.size() ||
        body.compare(body.size() - emptyBlock.size(), emptyBlock.size(), emptyBlock) != 0)
        return std::string();
    std::vector<StreamClass> classes = head.mFile.mClasses;

    // One type for every track.
    const auto count = static_cast<std::uint32_t>(tracks.size());
    MetaClassDescription* type = GetMetaClassDescription<Keyed>();
    std::string values = LE32(count) + LE32(0) + LE32(1) + LE64(type->GetTypeSymbol().GetCRC()) +
                         LE16(static_cast<std::uint16_t>(count)) + LE16(0);
    for (const Track& track : tracks) {
        Keyed keyed;
        keyed.mName = Symbol(track.mName.c_str());
        addKeys(track, keyed);
        const ObjectStreams::Written form = streams.Write(keyed);
        if (form.mResult == eMetaOp_Fail)
            return std::string();
        values += form.mFile.mBody;
        AddClasses(classes, form.mFile.mClasses);
    }
    for (const Track& track : tracks)
        values += LE32(track.mFlags);
    values += LE16(0); // names as symbols, not packed
    for (const Track& track : tracks)
        values += LE64(Symbol(track.mName.c_str()).GetCRC());

    const std::string bytes = StreamFile(classes, body.substr(0, body.size() - emptyBlock.size()) + Block(values));
    return CheckedReadBack<Animation>(bytes, [&](Animation& back) {
        return back.mValues.GetSize() == static_cast<int>(count) && back.mLength == length;
    });
}

} // namespace

std::string DemoAnimationBytes(const char* name, float length, const std::vector<DemoTrack>& tracks) {
    return KeyedAnimationBytes<KeyedTransform>(name, length, tracks, [](const DemoTrack& track, KeyedTransform& keyed) {
        for (const DemoTrackKey& key : track.mKeys) {
            auto* sample = keyed.mSamples.AddNewElement();
            sample->mTime = key.mTime;
            sample->mTangentMode = KeyframedValueInterface::eTangentSmooth;
            sample->mbInterpolateToNextKey = true;
            sample->mValue = Transform(key.mRot, key.mTrans);
        }
    });
}

std::string DemoFloatAnimationBytes(const char* name, float length, const std::vector<DemoFloatTrack>& tracks) {
    return KeyedAnimationBytes<KeyframedValue<float>>(
        name, length, tracks, [](const DemoFloatTrack& track, KeyframedValue<float>& keyed) {
            for (const DemoFloatKey& key : track.mKeys) {
                auto* sample = keyed.mSamples.AddNewElement();
                sample->mTime = key.mTime;
                // Knots on both sides of a segment blend straight from one to the next.
                sample->mTangentMode = KeyframedValueInterface::eTangentKnot;
                sample->mbInterpolateToNextKey = true;
                sample->mValue = key.mValue;
            }
        });
}
