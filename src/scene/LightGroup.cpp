#include "scene/LightGroup.h"

#include "core/memory/MemoryPool.h"
#include "core/memory/PoolFigures.h"
#include "scene/LightInstance.h"
#include "scene/LightType.h"

#include <algorithm>
#include <cstdint>

namespace {

// Where every place of a nearest-lights search starts.
constexpr float kFarthest = 10000000.0f;
// A directional light only counts nearer than this.
constexpr float kDirectionalRange = 1000000.0f;
// What a point light beyond its max distance counts as, with the range on.
constexpr float kOutOfRange = 9999999.0f;

// The k nearest lights so far, nearest first. A light enters only when strictly nearer than
// the farthest place and goes behind every place that is as near, so equal distances keep the
// order in which lights were offered.
template <int K> class NearestLights {
public:
    NearestLights() { std::fill(std::begin(mDistances), std::end(mDistances), kFarthest); }

    void Offer(LightInstance* light, float distance) {
        if (!(distance < mDistances[K - 1]))
            return;
        int at = 0;
        while (mDistances[at] <= distance)
            ++at;
        for (int i = K - 1; i > at; --i) {
            mDistances[i] = mDistances[i - 1];
            mLights[i] = mLights[i - 1];
        }
        mDistances[at] = distance;
        mLights[at] = light;
    }

    LightInstance* operator[](int i) const { return mLights[i]; }

private:
    float mDistances[K];
    LightInstance* mLights[K] = {};
};

bool IsOnOfType(LightInstance* light, int type) {
    return light->GetType() == type && light->mbOn;
}

} // namespace

LightGroup::~LightGroup() = default;

void* LightGroup::operator new(std::size_t) noexcept {
    return GetClassPool<LightGroup, kLightGroupPool>().Alloc(sizeof(LightGroup), "LightGroup");
}

void LightGroup::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        GetClassPool<LightGroup, kLightGroupPool>().Free(memory);
}

void LightGroup::AddLight(LightInstance* light) {
    mLights.push_back(light);
    mbMembershipChanged = true;
}

void LightGroup::RemoveLight(LightInstance* light) {
    auto found = std::find(mLights.begin(), mLights.end(), light);
    if (found == mLights.end())
        return;
    mLights.erase(found);
    mbMembershipChanged = true;
}

void LightGroup::CountChange() {
    mChangeCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(mChangeCount) + 1u);
}

void LightGroup::PeriodicCall() {
    UpdatePositions();
    UpdateStates();
    mbMembershipChanged = false;
}

void LightGroup::UpdatePositions() {
    const int count = static_cast<int>(mLights.size());
    if (!mbMembershipChanged && mLightPositions.GetSize() == count) {
        for (int i = 0; i < count; ++i) {
            const Vector3& position = mLights[static_cast<std::size_t>(i)]->GetWorldTransform().mTrans;
            if (DistanceSquared(position, mLightPositions[i]) >= kMovedDistanceSquared) {
                CountChange();
                mLightPositions[i] = position;
            }
        }
        return;
    }
    CountChange();
    mLightPositions.ClearElements();
    mLightPositions.Reallocate(count);
    for (LightInstance* light : mLights)
        mLightPositions.AppendElement(light->GetWorldTransform().mTrans);
}

void LightGroup::UpdateStates() {
    const int count = static_cast<int>(mLights.size());
    if (mbMembershipChanged || mLightStates.GetSize() != count) {
        CountChange();
        mLightStates.ClearElements();
        mLightStates.Reallocate(count);
        for (LightInstance* light : mLights)
            mLightStates.AppendElement(light->mbOn);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const bool on = mLights[static_cast<std::size_t>(i)]->mbOn;
        if (on != mLightStates[i]) {
            CountChange();
            mLightStates[i] = on;
        }
    }
}

// Queries -------------------------------------------------------------------------------------------

void LightGroup::FindShadowCaster(LightInstance** out) {
    for (LightInstance* light : mLights) {
        if (IsOnOfType(light, LightType::eDirectionalShadows) || IsOnOfType(light, LightType::ePointShadows)) {
            *out = light;
            return;
        }
    }
}

void LightGroup::FindNearestDirectional(const Vector3& pos, LightInstance** out) {
    float nearest = kDirectionalRange;
    for (LightInstance* light : mLights) {
        if (!IsOnOfType(light, LightType::eDirectional))
            continue;
        const float distance = Distance(pos, light->GetWorldTransform().mTrans);
        if (distance < nearest) {
            nearest = distance;
            *out = light;
        }
    }
}

void LightGroup::FindNearestLocalAmbient(const Vector3& pos, LightInstance** out) {
    *out = nullptr;
    float nearest = kFarthest;
    for (LightInstance* light : mLights) {
        if (!IsOnOfType(light, LightType::eLocalAmbient))
            continue;
        const float distance = Distance(pos, light->GetWorldTransform().mTrans);
        if (distance < nearest) {
            nearest = distance;
            *out = light;
        }
    }
}

float LightGroup::TwoNearestPointDistance(const LightInstance& light, float distance, bool useRange) {
    if (!useRange)
        return distance;
    if (distance > light.mMaxDistance)
        return kOutOfRange;
    if (distance > light.mMinDistance)
        return distance - light.mMinDistance;
    return 0.0f;
}

bool LightGroup::ThreeNearestPointDistance(const LightInstance& light, float distance, float radius, bool useRange,
                                           float* effective) {
    if (!useRange)
        *effective = distance;
    else if (distance >= light.mMaxDistance) {
        if (distance - light.mMaxDistance > radius)
            return false;
        *effective = light.mMaxDistance;
    } else if (distance > light.mMinDistance) {
        *effective = distance - light.mMinDistance;
    } else {
        *effective = 0.0f;
    }
    return true;
}

void LightGroup::FindTwoNearestPoint(const Vector3& pos, LightInstance** first, LightInstance** second, bool useRange) {
    NearestLights<2> nearest;
    for (LightInstance* light : mLights) {
        if (IsOnOfType(light, LightType::ePoint))
            nearest.Offer(light,
                          TwoNearestPointDistance(*light, Distance(pos, light->GetWorldTransform().mTrans), useRange));
    }
    if (nearest[0] != nullptr)
        *first = nearest[0];
    if (nearest[1] != nullptr)
        *second = nearest[1];
}

void LightGroup::FindThreeNearestPoint(const Vector3& pos, float radius, LightInstance** first, LightInstance** second,
                                       LightInstance** third, bool useRange) {
    *first = nullptr;
    *second = nullptr;
    *third = nullptr;
    NearestLights<3> nearest;
    for (LightInstance* light : mLights) {
        if (!IsOnOfType(light, LightType::ePoint) || light->mIntensity == 0.0f || light->mDimmer == 0.0f)
            continue;
        float effective = 0.0f;
        if (ThreeNearestPointDistance(*light, Distance(pos, light->GetWorldTransform().mTrans), radius, useRange,
                                      &effective))
            nearest.Offer(light, effective);
    }
    *first = nearest[0];
    *second = nearest[1];
    *third = nearest[2];
}
