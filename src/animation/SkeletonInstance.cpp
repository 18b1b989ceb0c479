#include "animation/SkeletonInstance.h"

#include "animation/AnimationMixer.h"
#include "animation/ComputedValue.h"
#include "animation/KeyframeSegment.h"
#include "animation/KeyframedValue.h"
#include "animation/TransformType.h"
#include "animation/Vector3SplineBlock.h"
#include "core/Console.h"
#include "core/ConsoleChannels.h"
#include "core/FrameTimer.h"
#include "core/GameEngineCore.h"
#include "core/math/QuaternionBlocks.h"
#include "core/memory/EngineHeap.h"
#include "core/memory/MemoryPool.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaOperation.h"
#include "meta/Method1.h"
#include "meta/OwnAllocationEntries.h"
#include "scene/AgentModules.h"
#include "scene/Scene.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using KillCallback = Method1<SkeletonInstance, PlaybackController>;

constexpr float kBoneLengthEpsilon = 1e-6f;

// Per-axis division by a translation scale; an axis scaled by 0 is left as it is rather than
// made infinite (the scale comes from a file).
Vector3 DivideByScale(const Vector3& v, const Vector3& scale) {
    return {scale.x != 0.0f ? v.x / scale.x : v.x, scale.y != 0.0f ? v.y / scale.y : v.y,
            scale.z != 0.0f ? v.z / scale.z : v.z};
}

// Whether adding zeros of either sign keeps every bit of v: +0 plus -0 is +0, so only a -0 (which
// becomes +0) or a NaN (which is quieted) may change.
bool KeepsBitsAddingZeros(const Vector3& v) {
    auto keeps = [](float c) { return c == c && !(c == 0.0f && std::signbit(c)); };
    return keeps(v.x) && keeps(v.y) && keeps(v.z);
}

Vector3 MultiplyByScale(const Vector3& v, const Vector3& scale) {
    return {v.x * scale.x, v.y * scale.y, v.z * scale.z};
}

// Quaternion::Normalize, with its bits: the squares summed in double in the same order, the
// components converted and scaled side by side.
void NormalizeRotation(Quaternion& q) {
#if defined(__SSE2__)
    const __m128 v = _mm_loadu_ps(&q.x);
    const __m128d xy = _mm_cvtps_pd(v);
    const __m128d zw = _mm_cvtps_pd(_mm_movehl_ps(v, v));
    const __m128d xy2 = _mm_mul_pd(xy, xy);
    const __m128d zw2 = _mm_mul_pd(zw, zw);
    __m128d sum = _mm_add_sd(xy2, _mm_unpackhi_pd(xy2, xy2));
    sum = _mm_add_sd(sum, zw2);
    sum = _mm_add_sd(sum, _mm_unpackhi_pd(zw2, zw2));
    const float len = _mm_cvtss_f32(_mm_cvtsd_ss(_mm_setzero_ps(), _mm_sqrt_sd(sum, sum)));
    if (len < 1e-20f) {
        q = Quaternion::Identity;
        return;
    }
    _mm_storeu_ps(&q.x, _mm_mul_ps(v, _mm_set1_ps(1.0f / len)));
#else
    q.Normalize();
#endif
}

#if defined(__SSE2__)
// The squared lengths of rotations a and b in double lanes, summed in NormalizeRotation's order.
inline __m128d SquaredLengths(__m128 a, __m128 b) {
    const __m128d xyA = _mm_cvtps_pd(a), zwA = _mm_cvtps_pd(_mm_movehl_ps(a, a));
    const __m128d xyB = _mm_cvtps_pd(b), zwB = _mm_cvtps_pd(_mm_movehl_ps(b, b));
    const __m128d x = _mm_unpacklo_pd(xyA, xyB), y = _mm_unpackhi_pd(xyA, xyB);
    const __m128d z = _mm_unpacklo_pd(zwA, zwB), w = _mm_unpackhi_pd(zwA, zwB);
    __m128d sum = _mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y));
    sum = _mm_add_pd(sum, _mm_mul_pd(z, z));
    return _mm_add_pd(sum, _mm_mul_pd(w, w));
}
#endif

// NormalizeRotation of count rotations in place, four and then two at a time: each rotation's
// squares are summed side by side in the same order, so every rotation keeps the bits of the
// one-at-a-time form.
void NormalizeRotations(Quaternion* rotations, int count) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        const __m128 a = _mm_loadu_ps(&rotations[i].x);
        const __m128 b = _mm_loadu_ps(&rotations[i + 1].x);
        const __m128 c = _mm_loadu_ps(&rotations[i + 2].x);
        const __m128 d = _mm_loadu_ps(&rotations[i + 3].x);
        // One division for the four: the lengths of a and b in lanes 0 and 1, of c and d above.
        const __m128 len = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sqrt_pd(SquaredLengths(a, b))),
                                         _mm_cvtpd_ps(_mm_sqrt_pd(SquaredLengths(c, d))));
        const __m128 scale = _mm_div_ps(_mm_set1_ps(1.0f), len);
        _mm_storeu_ps(&rotations[i].x, _mm_mul_ps(a, _mm_shuffle_ps(scale, scale, _MM_SHUFFLE(0, 0, 0, 0))));
        _mm_storeu_ps(&rotations[i + 1].x, _mm_mul_ps(b, _mm_shuffle_ps(scale, scale, _MM_SHUFFLE(1, 1, 1, 1))));
        _mm_storeu_ps(&rotations[i + 2].x, _mm_mul_ps(c, _mm_shuffle_ps(scale, scale, _MM_SHUFFLE(2, 2, 2, 2))));
        _mm_storeu_ps(&rotations[i + 3].x, _mm_mul_ps(d, _mm_shuffle_ps(scale, scale, _MM_SHUFFLE(3, 3, 3, 3))));
        const int tiny = _mm_movemask_ps(_mm_cmplt_ps(len, _mm_set1_ps(1e-20f)));
        if (tiny != 0) {
            for (int lane = 0; lane < 4; ++lane) {
                if ((tiny & (1 << lane)) != 0)
                    rotations[i + lane] = Quaternion::Identity;
            }
        }
    }
    for (; i + 2 <= count; i += 2) {
        const __m128 a = _mm_loadu_ps(&rotations[i].x);
        const __m128 b = _mm_loadu_ps(&rotations[i + 1].x);
        // The lengths in lanes 0 and 1; the upper lanes are 0 and their quotients unused.
        const __m128 len = _mm_cvtpd_ps(_mm_sqrt_pd(SquaredLengths(a, b)));
        const __m128 scale = _mm_div_ps(_mm_set1_ps(1.0f), len);
        _mm_storeu_ps(&rotations[i].x, _mm_mul_ps(a, _mm_shuffle_ps(scale, scale, _MM_SHUFFLE(0, 0, 0, 0))));
        _mm_storeu_ps(&rotations[i + 1].x, _mm_mul_ps(b, _mm_shuffle_ps(scale, scale, _MM_SHUFFLE(1, 1, 1, 1))));
        const int tiny = _mm_movemask_ps(_mm_cmplt_ps(len, _mm_set1_ps(1e-20f)));
        if ((tiny & 3) != 0) {
            if ((tiny & 1) != 0)
                rotations[i] = Quaternion::Identity;
            if ((tiny & 2) != 0)
                rotations[i + 1] = Quaternion::Identity;
        }
    }
#endif
    for (; i < count; ++i)
        NormalizeRotation(rotations[i]);
}

// Instances lie in the order they were made, as the frame poses them.
constexpr PoolFigures kSkeletonInstancePool = {"SkeletonInstance", 0, 256, 256, -2};

} // namespace

// SklNodeData --------------------------------------------------------------------------------------

SklNodeData::SklNodeData(Node* node, SkeletonInstance* /*instance*/, const Skeleton::Entry* entry)
    : mpNode(node), mFlags(eBlendFromBase) {
    if (entry != nullptr && entry->mFlags.Test(Skeleton::Entry::eEssential))
        mFlags |= eEssential;
}

SklNodeData::SklNodeData(const SklNodeData& other)
    : mpNode(other.mpNode), mRestXform(other.mRestXform), mBoneLength(other.mBoneLength),
      mHomogenousPos(other.mHomogenousPos), mHomogenousRot(other.mHomogenousRot), mFlags(other.mFlags) {}

SklNodeData& SklNodeData::operator=(const SklNodeData& other) {
    if (this == &other)
        return *this;
    delete std::exchange(mpMixer, nullptr);
    mpNode = other.mpNode;
    mBaseXform = Transform();
    mRestXform = other.mRestXform;
    mBoneLength = other.mBoneLength;
    mHomogenousPos = other.mHomogenousPos;
    mHomogenousRot = other.mHomogenousRot;
    mFlags = other.mFlags;
    return *this;
}

SklNodeData::SklNodeData(SklNodeData&& other) noexcept
    : mpNode(std::move(other.mpNode)), mBaseXform(other.mBaseXform), mRestXform(other.mRestXform),
      mBoneLength(other.mBoneLength), mHomogenousPos(other.mHomogenousPos), mHomogenousRot(other.mHomogenousRot),
      mpMixer(std::exchange(other.mpMixer, nullptr)), mFlags(other.mFlags) {}

SklNodeData& SklNodeData::operator=(SklNodeData&& other) noexcept {
    if (this == &other)
        return *this;
    delete std::exchange(mpMixer, std::exchange(other.mpMixer, nullptr));
    mpNode = std::move(other.mpNode);
    mBaseXform = other.mBaseXform;
    mRestXform = other.mRestXform;
    mBoneLength = other.mBoneLength;
    mHomogenousPos = other.mHomogenousPos;
    mHomogenousRot = other.mHomogenousRot;
    mFlags = other.mFlags;
    return *this;
}

SklNodeData::~SklNodeData() {
    delete std::exchange(mpMixer, nullptr);
}

bool SklNodeData::IsPosedIn(bool essentialOnly, bool solverPass) const {
    if (essentialOnly && (mFlags & eEssential) == 0)
        return false;
    if (mpMixer == nullptr)
        return false;
    if (solverPass && (mFlags & eSolverDriven) == 0)
        return false;
    return mpNode.Get() != nullptr;
}

void SklNodeData::UpdateNode(bool essentialOnly, bool solverPass, const Vector3& translationScale) {
    UpdateNode(essentialOnly, solverPass, translationScale, nullptr, 0);
}

namespace {

// The record a joint's mixer computes into.
ComputedValue<Transform> InitialMix() {
    ComputedValue<Transform> mixed;
    mixed.mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 0.0f), Vector3());
    mixed.mAdditiveValue = Transform();
    mixed.mTransContribution = 0.0f;
    mixed.mRotContribution = 0.0f;
    mixed.mPassThrough = 1.0f;
    return mixed;
}

// Where a joint's blend starts from.
const Transform& BlendStart(const SklNodeData& record) {
    static const Transform sIdentity;
    return (record.mFlags & SklNodeData::eBlendFromBase) != 0 ? record.mBaseXform : sIdentity;
}

// Whether the blend takes the mixed rotation as it is, rather than slerping from the start.
bool TakesMixedRotation(const ComputedValue<Transform>& mixed) {
    return mixed.mRotContribution > 0.999999f;
}

// What a mix without additive layers carries: exactly the initial record's additive part.
constexpr Transform kNoAdditive(Quaternion::Identity, Vector3());

// Whether the mix carries exactly kNoAdditive.
bool HasNoAdditive(const ComputedValue<Transform>& mixed) {
    return std::memcmp(&mixed.mAdditiveValue, &kNoAdditive, sizeof(Transform)) == 0;
}

#if defined(__SSE2__)
// A Vector3 in a register's first three lanes, the fourth +0.
inline __m128 LoadTranslation(const Vector3& v) {
    const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v.x));
    return _mm_movelh_ps(xy, _mm_load_ss(&v.z));
}

inline void StoreTranslation(Vector3& v, __m128 r) {
    _mm_storel_pi(reinterpret_cast<__m64*>(&v.x), r);
    _mm_store_ss(&v.z, _mm_movehl_ps(r, r));
}

// AddsNothing of the rotation in r and the translation in t's first three lanes.
inline bool AddsNothingIn(__m128 r, __m128 t) {
    const __m128i negativeZero = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i magnitude = _mm_set1_epi32(0x7fffffff);
    const __m128i q = _mm_castps_si128(r);
    const __m128i v = _mm_castps_si128(t);
    // |c| >= 1e18 (NaN and infinity too) compares as bits: magnitudes order as their bits do.
    const __m128i large =
        _mm_cmpgt_epi32(_mm_and_si128(q, magnitude), _mm_set1_epi32(std::bit_cast<std::int32_t>(1e18f) - 1));
    const __m128i nan = _mm_cmpgt_epi32(_mm_and_si128(v, magnitude), _mm_set1_epi32(0x7f800000));
    const __m128i badRotation = _mm_or_si128(large, _mm_cmpeq_epi32(q, negativeZero));
    const __m128i badTranslation = _mm_or_si128(nan, _mm_cmpeq_epi32(v, negativeZero));
    return (_mm_movemask_ps(_mm_castsi128_ps(badRotation)) | (_mm_movemask_ps(_mm_castsi128_ps(badTranslation)) & 7)) ==
           0;
}
#endif

// Whether the additive layers of a mix without any (HasNoAdditive) can be skipped without
// changing a bit: every component of the rotation is finite (within RotatesToZero's bound) and
// none is -0, and no component of the translation is -0 or NaN. Then q * identity is q (each
// product's other terms are zeros that a finite nonzero or +0 term absorbs), and the zero shift
// is skipped by the rule of the general path.
bool AddsNothing(const Quaternion& rotation, const Vector3& translation) {
#if defined(__SSE2__)
    return AddsNothingIn(_mm_loadu_ps(&rotation.x), LoadTranslation(translation));
#else
    auto plain = [](float c) { return std::fabs(c) < 1e18f && !(c == 0.0f && std::signbit(c)); };
    return plain(rotation.x) && plain(rotation.y) && plain(rotation.z) && plain(rotation.w) &&
           KeepsBitsAddingZeros(translation);
#endif
}

#if defined(__SSE2__)
// ScaleAndTurn of the vector in v's first three lanes.
inline __m128 TurnScaled(__m128 v, float length, const Quaternion& q) {
    const __m128 r = _mm_loadu_ps(&q.x);
    const __m128 two = _mm_set1_ps(2.0f);
    // The doubled products: (xx, yy, zz), (xy, xz, yz) and (wz, wy, wx), each times 2.
    const __m128 squares = _mm_mul_ps(two, _mm_mul_ps(r, r));
    const __m128 cross = _mm_mul_ps(
        two, _mm_mul_ps(_mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 1, 0, 0)), _mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 2, 2, 1))));
    const __m128 turn = _mm_mul_ps(
        two, _mm_mul_ps(_mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 3, 3, 3)), _mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 0, 1, 2))));
    // 1 - 2 yy - 2 zz, 1 - 2 xx - 2 zz, 1 - 2 xx - 2 yy.
    const __m128 diagonal =
        _mm_sub_ps(_mm_sub_ps(_mm_set1_ps(1.0f), _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(3, 0, 0, 1))),
                   _mm_shuffle_ps(squares, squares, _MM_SHUFFLE(3, 1, 2, 2)));
    // 2 xy + 2 wz, 2 xz + 2 wy, 2 yz + 2 wx, and the differences.
    const __m128 sums = _mm_add_ps(cross, turn);
    const __m128 differences = _mm_sub_ps(cross, turn);
    // The columns: (diagonal, sum xy, difference xz), (difference xy, diagonal, sum yz),
    // (sum xz, difference yz, diagonal).
    const __m128 column0 =
        _mm_shuffle_ps(_mm_shuffle_ps(diagonal, sums, _MM_SHUFFLE(0, 0, 0, 0)), differences, _MM_SHUFFLE(1, 1, 2, 0));
    const __m128 column1 =
        _mm_shuffle_ps(_mm_shuffle_ps(differences, diagonal, _MM_SHUFFLE(1, 1, 0, 0)), sums, _MM_SHUFFLE(2, 2, 2, 0));
    const __m128 column2 =
        _mm_shuffle_ps(_mm_shuffle_ps(sums, differences, _MM_SHUFFLE(2, 2, 1, 1)), diagonal, _MM_SHUFFLE(2, 2, 2, 0));
    const __m128 scaled = _mm_mul_ps(v, _mm_set1_ps(length));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(column0, _mm_shuffle_ps(scaled, scaled, _MM_SHUFFLE(0, 0, 0, 0))),
                                 _mm_mul_ps(column1, _mm_shuffle_ps(scaled, scaled, _MM_SHUFFLE(1, 1, 1, 1)))),
                      _mm_mul_ps(column2, _mm_shuffle_ps(scaled, scaled, _MM_SHUFFLE(2, 2, 2, 2))));
}
#endif

// (v * length) * q, with the bits of Vector3's rotation by a quaternion: each lane takes the scalar
// form's operations, on the same operands in the same order, and each column of the rotation
// picks its sums and differences from lanes that computed both.
Vector3 ScaleAndTurn(const Vector3& v, float length, const Quaternion& q) {
#if defined(__SSE2__)
    Vector3 turned;
    StoreTranslation(turned, TurnScaled(LoadTranslation(v), length, q));
    return turned;
#else
    return (v * length) * q;
#endif
}

// The additive layers on the blend: the shift turned by the rotation and added, the additive
// rotation multiplied on (into turned).
inline void AddAdditive(const ComputedValue<Transform>& mixed, const Quaternion& rotation, Vector3& translation,
                        Quaternion& turned) {
    // Without an additive shift the sum is the translation itself, but for the sign of a zero
    // (or a NaN's quieting) that adding a rotated zero may change.
    const Vector3& shift = mixed.mAdditiveValue.mTrans;
    if (!RotatesToZero(shift, rotation) || !KeepsBitsAddingZeros(translation))
        translation = translation + shift * rotation;
    turned = rotation * mixed.mAdditiveValue.mRot;
}

// The joint's convention: the per-axis translation scale, or the bone length and homogenous turn.
inline Vector3 Convention(const SklNodeData& record, const Vector3& translation, const Vector3& translationScale) {
    if ((record.mFlags & SklNodeData::eNonHomogenous) != 0)
        return MultiplyByScale(translation, translationScale);
    if (record.mBoneLength > kBoneLengthEpsilon)
        return ScaleAndTurn(translation, record.mBoneLength, record.mHomogenousRot);
    return translation;
}

// The joint's pose from its mix, the base committed as the pass asks; rotation is the blend's
// rotation (the mixed one, or the start's slerped toward it by the rotation contribution).
// mixedTrans stands for the mix's value's translation, noAdditive for the additive part being
// exactly kNoAdditive.
[[gnu::always_inline]] inline Transform PoseOfMix(SklNodeData& record, const ComputedValue<Transform>& mixed,
                                                  const Vector3& mixedTrans, bool noAdditive,
                                                  const Quaternion& rotation, bool solverPass,
                                                  const Vector3& translationScale) {
    const std::uint32_t flags = record.mFlags;
    Vector3 translation = record.mBaseXform.mTrans;
    if (mixed.mTransContribution > 0.0f) {
        const Vector3 start = (flags & SklNodeData::eBlendFromBase) != 0 ? translation : Vector3();
        translation = start + (mixedTrans - start) * mixed.mTransContribution;
    }

    // A solver-driven joint keeps its base through the first pass, so the solver pass blends
    // again from the same base.
    if (solverPass || (flags & SklNodeData::eSolverDriven) == 0)
        record.mBaseXform = Transform(rotation, translation);

    Quaternion turned = rotation;
    if (!noAdditive || !AddsNothing(rotation, translation))
        AddAdditive(mixed, rotation, translation, turned);
    return Transform(turned, Convention(record, translation, translationScale));
}

[[gnu::always_inline]] inline void PlaceNode(SklNodeData& record, const Transform& pose) {
    Node* node = record.mpNode.Get();
    node->mLocalRotation = pose.mRot;
    node->mLocalPosition = pose.mTrans;
    // A stale node's subtree is stale already.
    if (node->IsGlobalValid())
        node->Invalidate();
}

// Poses the joint's node from its mix; rotation is as PoseOfMix takes it.
[[gnu::always_inline]] inline void PoseFromMix(SklNodeData& record, const ComputedValue<Transform>& mixed,
                                               const Quaternion& rotation, bool solverPass,
                                               const Vector3& translationScale) {
    PlaceNode(record, PoseOfMix(record, mixed, mixed.mValue.mTrans, HasNoAdditive(mixed), rotation, solverPass,
                                translationScale));
}

// PoseOfMix of a joint blended by a plan into rotationOut and translationOut, in registers where
// there are SSE2's: each component takes the same operations in the same order.
[[gnu::always_inline]] inline void PoseOfPlan(SklNodeData& record, const ComputedValue<Transform>& mixed,
                                              const Vector3& mixedTrans, bool noAdditive, const Quaternion& rotation,
                                              bool solverPass, const Vector3& translationScale, Quaternion& rotationOut,
                                              Vector3& translationOut) {
#if defined(__SSE2__)
    const std::uint32_t flags = record.mFlags;
    const __m128 base = LoadTranslation(record.mBaseXform.mTrans);
    __m128 t = base;
    if (mixed.mTransContribution > 0.0f) {
        const __m128 start = (flags & SklNodeData::eBlendFromBase) != 0 ? base : _mm_setzero_ps();
        t = _mm_add_ps(
            start, _mm_mul_ps(_mm_sub_ps(LoadTranslation(mixedTrans), start), _mm_set1_ps(mixed.mTransContribution)));
    }
    const __m128 r = _mm_loadu_ps(&rotation.x);
    // A solver-driven joint keeps its base through the first pass, so the solver pass blends
    // again from the same base.
    if (solverPass || (flags & SklNodeData::eSolverDriven) == 0) {
        _mm_storeu_ps(&record.mBaseXform.mRot.x, r);
        StoreTranslation(record.mBaseXform.mTrans, t);
    }
    if (!noAdditive || !AddsNothingIn(r, t)) {
        Vector3 translation;
        StoreTranslation(translation, t);
        Quaternion turned = rotation;
        AddAdditive(mixed, rotation, translation, turned);
        rotationOut = turned;
        translationOut = Convention(record, translation, translationScale);
        return;
    }
    if ((flags & SklNodeData::eNonHomogenous) != 0)
        t = _mm_mul_ps(t, LoadTranslation(translationScale));
    else if (record.mBoneLength > kBoneLengthEpsilon)
        t = TurnScaled(t, record.mBoneLength, record.mHomogenousRot);
    _mm_storeu_ps(&rotationOut.x, r);
    StoreTranslation(translationOut, t);
#else
    const Transform pose = PoseOfMix(record, mixed, mixedTrans, noAdditive, rotation, solverPass, translationScale);
    rotationOut = pose.mRot;
    translationOut = pose.mTrans;
#endif
}

} // namespace

void SklNodeData::UpdateNode(bool essentialOnly, bool solverPass, const Vector3& translationScale,
                             const PresampledTransform* samples, int count) {
    if (!IsPosedIn(essentialOnly, solverPass))
        return;
    ComputedValue<Transform> mixed = InitialMix();
    if (count > 0)
        ComputeTransformMix(*static_cast<AnimationMixer<Transform>*>(mpMixer), mixed, samples, count);
    else
        mpMixer->ComputeValue(&mixed, 0.0f, 1.0f);
    Quaternion rotation;
    if (TakesMixedRotation(mixed))
        rotation = mixed.mValue.mRot;
    else
        BlendStart(*this).mRot.Slerp(mixed.mValue.mRot, mixed.mRotContribution, rotation);
    PoseFromMix(*this, mixed, rotation, solverPass, translationScale);
}

void SklNodeData::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<SklNodeData> b(description);
    // The shared pointer description stores nothing, so a joint record has no stored form.
    b.Member<&SklNodeData::mpNode>("mNode");
}

// SkeletonSolver -----------------------------------------------------------------------------------

SkeletonSolver::~SkeletonSolver() {
    Leave();
}

void SkeletonSolver::Leave() {
    if (SkeletonInstance* instance = mpSkeletonInstance.Get())
        instance->RemoveSolver(this);
}

void SkeletonSolver::Detach() {
    mpSkeletonInstance.Reset();
    mpController = nullptr;
}

// Life ----------------------------------------------------------------------------------------------

namespace {

constexpr int kJointClassCount = 6; // 4, 8, 16, 32, 64 and 128 joints

constexpr int JointClassBytes(int index) {
    return (4 << index) * static_cast<int>(sizeof(SklNodeData));
}

// A block of each class holds about 64 KB of joints, and at least four arrays.
constexpr int JointClassGrowCount(int index) {
    return JointClassBytes(index) * 4 > 65536 ? 4 : 65536 / JointClassBytes(index);
}

constexpr PoolFigures JointClassFigures(const char* name, int index) {
    return {name, JointClassBytes(index), JointClassGrowCount(index), JointClassGrowCount(index), -2};
}

constexpr PoolFigures kJointArrayPools[kJointClassCount] = {
    JointClassFigures("SklNodeData[4]", 0),  JointClassFigures("SklNodeData[8]", 1),
    JointClassFigures("SklNodeData[16]", 2), JointClassFigures("SklNodeData[32]", 3),
    JointClassFigures("SklNodeData[64]", 4), JointClassFigures("SklNodeData[128]", 5),
};
static_assert(4 << (kJointClassCount - 1) == DCArrayStorage<SklNodeData>::kPooledJoints);

// Made on first use, like the class pools.
MemoryPool& JointArrayPool(int index) {
    static MemoryPool sPools[kJointClassCount] = {
        MemoryPool(kJointArrayPools[0], kJointArrayPools[0].mElementSize),
        MemoryPool(kJointArrayPools[1], kJointArrayPools[1].mElementSize),
        MemoryPool(kJointArrayPools[2], kJointArrayPools[2].mElementSize),
        MemoryPool(kJointArrayPools[3], kJointArrayPools[3].mElementSize),
        MemoryPool(kJointArrayPools[4], kJointArrayPools[4].mElementSize),
        MemoryPool(kJointArrayPools[5], kJointArrayPools[5].mElementSize),
    };
    return sPools[index];
}

} // namespace

MemoryPool* DCArrayStorage<SklNodeData>::PoolFor(int count) {
    for (int index = 0; index < kJointClassCount; ++index) {
        if (count <= (4 << index))
            return &JointArrayPool(index);
    }
    return nullptr;
}

void* DCArrayStorage<SklNodeData>::Alloc(std::size_t bytes) {
    const std::size_t count = (bytes + sizeof(SklNodeData) - 1) / sizeof(SklNodeData);
    if (count <= static_cast<std::size_t>(kPooledJoints)) {
        if (MemoryPool* pool = PoolFor(static_cast<int>(count)))
            return pool->Alloc();
    }
    return EngineHeap::Alloc(bytes);
}

void DCArrayStorage<SklNodeData>::Free(void* block) {
    if (block == nullptr)
        return;
    // The classes' pools all grow, so each answers false for a block it does not hold.
    for (int index = 0; index < kJointClassCount; ++index) {
        if (JointArrayPool(index).Free(block))
            return;
    }
    EngineHeap::Free(block);
}

MemoryPool& SkeletonInstance::GetPool() {
    return GetClassPool<SkeletonInstance, kSkeletonInstancePool>();
}

void* SkeletonInstance::operator new(std::size_t) noexcept {
    return GetPool().Alloc(sizeof(SkeletonInstance), kSkeletonInstancePool.mpName);
}

void SkeletonInstance::operator delete(void* memory) noexcept {
    if (memory != nullptr)
        GetPool().Free(memory);
}

SkeletonInstance::SkeletonInstance(const SkeletonInstance& other)
    : WeakPointerID(), mpAgent(other.mpAgent), mpRootNode(other.mpRootNode), mhSkeleton(other.mhSkeleton),
      mNodes(other.mNodes), mLastUpdateFrame(other.mLastUpdateFrame) {}

SkeletonInstance::~SkeletonInstance() {
    while (SklExtraNodeData* extra = mExtraNodes.RemoveHead())
        delete extra;
    if (Agent* agent = mpAgent.Get()) {
        if (PropertySet* props = agent->GetRuntimeProperties())
            props->RemoveCallbacksForOwner(this);
    }
    // A kill callback left on a solver's controller would call into this freed instance.
    while (SkeletonSolver* solver = mSolvers.GetHead()) {
        Unlink(solver);
        solver->mpSkeletonInstance.Reset();
    }
    // The members go in reverse order: the joint records, the lock, the root node.
}

SkeletonInstance* SkeletonInstance::Create(Skeleton& skeleton, const Ptr<Agent>& agent, const Ptr<Node>& parent,
                                           const Handle<Skeleton>& handle) {
    if (!parent)
        return nullptr;
    auto* instance = new SkeletonInstance();
    if (instance == nullptr)
        return nullptr;
    instance->mpAgent = agent;
    instance->mhSkeleton = handle;
    if (Agent* owner = agent.Get()) {
        if (PropertySet* props = owner->GetRuntimeProperties())
            props->CallCallbacksForOwner(instance);
    }
    if (!instance->Build(skeleton, parent)) {
        delete instance;
        return nullptr;
    }
    if (agent && parent->AddObjData(instance, Symbol()) == nullptr) {
        delete instance;
        return nullptr;
    }
    return instance;
}

bool SkeletonInstance::Build(Skeleton& skeleton, const Ptr<Node>& parent) {
    Ptr<Node> root = Node::Create();
    if (!root)
        return false;
    root->mName = Symbol(kRootNodeName);
    root->SetAgent(parent->mpAgent);
    root->AttachTo(parent.Get(), false);
    mpRootNode = root;

    const int count = skeleton.mEntries.GetSize();
    if (count > 0 && !mNodes.Reallocate(mNodes.GetCapacity() + count))
        return false;
    for (int i = 0; i < count; ++i) {
        Ptr<Node> node = Node::Create();
        SklNodeData* record = node ? mNodes.AddNewElement() : nullptr;
        if (record == nullptr)
            return false;
        node->SetAgent(parent->mpAgent);
        *record = SklNodeData(node.Get(), this, &skeleton.mEntries[i]);
    }

    // Every joint node exists before the first attachment, so a parent may come later in the
    // file. A parent index from the file is checked: one out of range, or one that would close
    // a loop of parents (AttachTo refuses those), leaves the joint under the root.
    for (int i = 0; i < count; ++i) {
        const Skeleton::Entry& entry = skeleton.mEntries[i];
        SklNodeData& record = mNodes[i];
        Node* node = record.mpNode.Get();
        node->mName = entry.mJointName;
        node->mLocalPosition = entry.mLocalPos;
        node->mLocalRotation = entry.mLocalQuat;
        node->Invalidate();
        record.mRestXform = entry.mRestXform;
        record.mBoneLength = entry.mBoneLength;
        record.mHomogenousPos = entry.mHomogenousPos;
        record.mHomogenousRot = entry.mHomogenousRot;

        const int parentIndex = entry.mParentIndex;
        if (parentIndex < 0) {
            node->AttachTo(root.Get(), false);
        } else if (parentIndex >= count) {
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                       "Skeleton \"%s\": joint %d names parent %d of %d joints; it hangs from the root\n",
                       mhSkeleton.GetObjectName().c_str(), i, parentIndex, count);
            node->AttachTo(root.Get(), false);
        } else if (!node->AttachTo(mNodes[parentIndex].mpNode.Get(), false)) {
            ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kAnimation,
                       "Skeleton \"%s\": the parents of joint %d form a loop; it hangs from the root\n",
                       mhSkeleton.GetObjectName().c_str(), i);
            node->AttachTo(root.Get(), false);
        }
    }
    return true;
}

void SkeletonInstance::SetupAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!AgentHasModule(agent.Get(), moduleFile))
        return;
    PropertySet* props = agent->GetRuntimeProperties();
    Handle<Skeleton> handle;
    if (props == nullptr || !props->GetKeyValue<Handle<Skeleton>>(Symbol(kSkeletonFileKey), handle, true))
        return;
    Skeleton* skeleton = handle.GetObject();
    if (skeleton == nullptr)
        return;
    skeleton->ComputeHomogenousInfo();
    Create(*skeleton, agent, Ptr<Node>(agent->GetNode()), handle);
}

void SkeletonInstance::ResetHomogenousInfo(const Handle<Skeleton>& handle) {
    Skeleton* skeleton = handle.GetObject();
    if (skeleton == nullptr)
        return;
    skeleton->ComputeHomogenousInfo();
    for (const Skeleton::Entry& entry : skeleton->mEntries) {
        SklNodeData* record = FindNodeData(entry.mJointName);
        if (record == nullptr)
            continue;
        record->mRestXform = entry.mRestXform;
        record->mBoneLength = entry.mBoneLength;
        record->mHomogenousPos = entry.mHomogenousPos;
        record->mHomogenousRot = entry.mHomogenousRot;
        record->mFlags = entry.mFlags.mFlags;
    }
}

// Nodes ---------------------------------------------------------------------------------------------

SklNodeData* SkeletonInstance::FindNodeData(const Symbol& name) {
    for (SklNodeData& record : mNodes) {
        if (record.mpNode && record.mpNode->mName == name)
            return &record;
    }
    return nullptr;
}

SklNodeData* SkeletonInstance::FindNode(const Symbol& name) {
    if (SklNodeData* joint = FindNodeData(name))
        return joint;
    return FindOrAddNode(name, false);
}

SklExtraNodeData* SkeletonInstance::FindOrAddNode(const Symbol& name, bool create) {
    for (SklExtraNodeData* extra = mExtraNodes.GetHead(); extra != nullptr;
         extra = LinkedList<SklExtraNodeData, 0>::Next(extra)) {
        if (extra->mpNode && extra->mpNode->mName == name)
            return extra;
    }
    if (!create)
        return nullptr;
    Ptr<Node> node = Node::Create();
    if (!node)
        return nullptr;
    auto* extra = new SklExtraNodeData();
    extra->mpNode = node;
    node->SetAgent(mpAgent.Get());
    node->mName = name;
    mExtraNodes.AddTail(extra);
    return extra;
}

void SkeletonInstance::SortExtraNodes() {
    using List = LinkedList<SklExtraNodeData, 0>;
    // Reachability orders nodes by their place in a depth-first walk, so the passes end; the
    // bound only guards against a hierarchy changed under the walk.
    const int count = mExtraNodes.GetCount();
    for (int pass = 0; pass <= count * count; ++pass) {
        bool moved = false;
        for (SklExtraNodeData* earlier = mExtraNodes.GetHead(); earlier != nullptr && !moved;
             earlier = List::Next(earlier)) {
            for (SklExtraNodeData* later = List::Next(earlier); later != nullptr; later = List::Next(later)) {
                if (later->mpNode && later->mpNode->ContainsInForest(earlier->mpNode.Get())) {
                    mExtraNodes.Remove(later);
                    mExtraNodes.AddHead(later);
                    moved = true;
                    break;
                }
            }
        }
        if (!moved)
            return;
    }
}

SkeletonInstance* SkeletonInstance::FindOnAgent(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<SkeletonInstance>(Symbol(), false) : nullptr;
}

// Values --------------------------------------------------------------------------------------------

bool SkeletonInstance::AddAnimatedValue(Ptr<PlaybackController>& controller, AnimationValueInterfaceBase* value) {
    if (value == nullptr || !controller)
        return false;
    MetaClassDescription* type = value->GetValueType();
    Vector3 scale(1.0f, 1.0f, 1.0f);
    SklNodeData* record = nullptr;
    Skeleton* skeleton = mhSkeleton.GetObject();
    const int index = skeleton != nullptr ? skeleton->FindEntryIndex(value->mName) : -1;
    if (index >= 0 && index < mNodes.GetSize()) {
        scale = skeleton->mEntries[index].mAnimTranslationScale;
        record = &mNodes[index];
    } else {
        for (SklExtraNodeData* extra = mExtraNodes.GetHead(); extra != nullptr;
             extra = LinkedList<SklExtraNodeData, 0>::Next(extra)) {
            if (extra->mpNode && extra->mpNode->mName == value->mName)
                record = extra;
        }
    }
    if (record == nullptr || type != ::GetMetaClassDescription<Transform>())
        return false;

    const bool homogenised = (value->mFlags & AnimationValueInterfaceBase::kValueHomogenized) != 0;
    const std::uint32_t mode = record->mFlags & (SklNodeData::eNonHomogenous | SklNodeData::eHomogenous);
    if (mode != 0 && (mode == SklNodeData::eHomogenous) != homogenised) {
        ConsoleLog(ConsoleLevel::kDetail, nullptr, "Can't mix homogenized and non-homogonized animation data! (%s)\n",
                   controller->GetName().AsString().c_str());
        return false;
    }

    if (record->mpMixer == nullptr) {
        MetaOperation create = type->FindOperation(eMetaOpCreateAnimMixer);
        MixerRequest request;
        if (create != nullptr)
            create(nullptr, type, nullptr, &request);
        if (request.mpMixer == nullptr)
            return false;
        request.mpMixer->mName = value->mName;
        record->mpMixer = request.mpMixer;
    }

    if (mode == 0) {
        // The first value decides the convention and takes the node's pose as its base.
        Node* node = record->mpNode.Get();
        Quaternion rotation = node != nullptr ? node->mLocalRotation : Quaternion();
        Vector3 position = node != nullptr ? node->mLocalPosition : Vector3();
        if (homogenised) {
            record->mFlags |= SklNodeData::eHomogenous;
            if (record->mBoneLength > kBoneLengthEpsilon)
                position = (position / record->mBoneLength) * record->mHomogenousRot.Conjugate();
        } else {
            record->mFlags |= SklNodeData::eNonHomogenous;
            position = DivideByScale(position, scale);
        }
        record->mBaseXform = Transform(rotation, position);
    }

    record->mpMixer->AddValue(controller.Get(), value, 1.0f, -FLT_MAX, FLT_MAX);
    return true;
}

void SkeletonInstance::RemoveValues(PlaybackController* controller) {
    for (SklNodeData& record : mNodes) {
        if (record.mpMixer != nullptr)
            record.mpMixer->RemoveValues(controller);
    }
    for (SklExtraNodeData* extra = mExtraNodes.GetHead(); extra != nullptr;
         extra = LinkedList<SklExtraNodeData, 0>::Next(extra)) {
        if (extra->mpMixer != nullptr)
            extra->mpMixer->RemoveValues(controller);
    }
}

// Pose ----------------------------------------------------------------------------------------------

namespace {

// Whether value is a T itself, not a class made from it: its type record answers without the
// call per value that its virtual description costs.
template <class T> bool IsExactly(const AnimationValueInterfaceBase& value) {
    return typeid(value) == typeid(T);
}

// A pass shares the walks of mixers of this many kinds: a skeleton's joints are mostly driven alike.
constexpr std::size_t kMostPlans = 4;

// Records a pass appends, kept from pass to pass and grown only. Room is made once for a joint's
// records (Reserve), which are then written in place and taken with SetEnd: a push per record
// kept the size and capacity in memory, to be read back for the next one.
template <class T> class PassRecords {
public:
    std::size_t size() const { return mSize; }
    T* data() { return mpItems.get(); }
    T* end() { return mpItems.get() + mSize; }
    T& operator[](std::size_t index) { return mpItems[index]; }
    const T& operator[](std::size_t index) const { return mpItems[index]; }
    void clear() { mSize = 0; }
    // Room for count records in all, the records held kept.
    void Reserve(std::size_t count) {
        if (count <= mCapacity)
            return;
        const std::size_t capacity = count > 2 * mCapacity ? count : 2 * mCapacity;
        auto items = std::make_unique<T[]>(capacity);
        std::copy(mpItems.get(), mpItems.get() + mSize, items.get());
        mpItems = std::move(items);
        mCapacity = capacity;
    }
    // The records up to end, written in the room made, are held.
    void SetEnd(const T* end) { mSize = static_cast<std::size_t>(end - mpItems.get()); }

private:
    std::unique_ptr<T[]> mpItems;
    std::size_t mSize = 0;
    std::size_t mCapacity = 0;
};

// The records a pose pass evaluates ahead, kept from pass to pass so that a pass allocates only
// while poses grow. A pass that starts while another runs (a node listener posing another
// skeleton) poses joint by joint instead.
struct PoseSampling {
    struct Joint {
        SklNodeData* mpRecord;
        Vector3 mScale;
        int mFirstSample;
        int mSampleCount;
        // Every value its mixer evaluates is a keyed track sampled here, so it mixes together
        // with the other such joints before any of them is posed. Else it is mixed and posed in
        // its turn: a value of another kind may read the nodes posed before it.
        bool mbSampledOnly;
        // The mixers of joints with the same key walk alike (kNoKey: its mixer walks alone).
        int mKey;
    };
    // What a mixer's walk decides from, but for the records: each active entry's controller,
    // weight and whether its value may be evaluated, and the mixer's flags. The records are
    // plain keyed ones (both contributions 1, pass-through 1, no additive part) and alike. With
    // them, what the entry's controller gives within a pass: whether the value is evaluated and
    // at what time. Whether the value may be evaluated is its flags' test: its flags (those of
    // kValueDisabled for no value) masked with mTestedFlags are mWantedFlags. The value is
    // evaluated when kValueAdditive is among the flags tested, and must not be additive.
    struct KeyEntry {
        const PlaybackController* mpController;
        std::uint32_t mWeight; // the bits
        float mTime;
        std::uint32_t mTestedFlags;
        std::uint32_t mWantedFlags;
    };
    struct Key {
        std::size_t mFirst;
        std::size_t mCount;
        std::uint32_t mMixerFlags;
    };
    static constexpr int kNoKey = -1;
    // A keyed track whose segment takes the curve, and the record it is written into once its
    // splines are evaluated.
    struct Curve {
        KeyframedValue<Transform>* mpValue;
        int mSample;
    };
    // A keyed value a joint's mixer evaluates, at its controller's time, for its entry.
    struct Pending {
        KeyframedValue<Transform>* mpValue;
        float mTime;
        const AnimationMixerValueInfo* mpEntry;
    };
    PassRecords<Joint> mJoints;
    PassRecords<Pending> mPending;
    std::vector<KeyEntry> mKeyEntries;
    std::vector<Key> mKeys;
    // The key found last, and its entries, count and mixer flags (no count: none yet).
    int mLastKey = 0;
    const KeyEntry* mpExpected = nullptr;
    int mExpectedCount = -1;
    std::uint32_t mExpectedFlags = 0;
    // Sized for every pending value once a pass, grown only, and written by index: a pass holds
    // one sample per pending value and at most as many curves (mCurveCount of them).
    std::vector<PresampledTransform> mSamples;
    std::vector<Curve> mCurves;
    std::vector<SplineControls> mControls;
    std::vector<Vector3SplineControls> mTranslationControls;
    std::vector<Quaternion> mRotations;
    std::vector<Vector3> mTranslations;
    std::vector<float> mFractions;
    // Each spline's set-up its value kept (null where it kept none for these controls), and the
    // set-ups made for the others.
    std::vector<const SplineSetup*> mSetups;
    std::size_t mCurveCount = 0;
    std::vector<SplineSetup> mMadeSetups;
    // The mixing of a run of sampled-only joints: each joint's mix and groups, then the slerps
    // from the blends' starts.
    std::vector<ComputedValue<Transform>> mMixes, mGroups, mScratch;
    std::vector<WalkedTransformMix> mWalked;
    std::vector<std::size_t> mWalkedAt;
    // Each key's plan in a run, whether it is made, and the joints blended by it: their places
    // in the run and their samples.
    enum PlanState : unsigned char { kUnplanned, kPlanned, kPlannedEmpty, kWalked };
    std::vector<TransformMixPlan> mPlans;
    std::vector<PlanState> mPlanState;
    std::vector<std::size_t> mPlannedCount;
    std::vector<std::uint32_t> mPlaces;
    std::vector<const PresampledTransform*> mPlaceSamples;
    std::vector<Quaternion> mStarts, mTargets, mBlended;
    std::vector<float> mAmounts;
    // The mixed translations of a plan's joints, and the pose of each planned joint of a run by
    // its place, until the nodes are placed in order.
    std::vector<Vector3> mMixedTranslations;
    std::vector<Transform> mPosed;
    // Copied into each new sample; copying a record kept here avoids reading back one just
    // built in parts.
    const ComputedValue<Transform> mInitialRecord = InitialTransformRecord();
    // Where a segment's curve points and knot blends are written: kept here, as locals they
    // were made afresh for every sample though few segments need them.
    Transform mOut, mReflectedBefore, mReflectedAfter;
    bool mbBusy = false;

    void Clear() {
        mJoints.clear();
        mPending.clear();
        mKeyEntries.clear();
        mKeys.clear();
        mExpectedCount = -1;
        mCurveCount = 0;
    }

    // Samples every keyed transform value the joint's mixer will evaluate, as the mixer's walk
    // would, in the order of its active list. The caller made room for the joint. Inlined in
    // the gather loops: a call per joint cost more than the walk of a mixer of the last key.
    [[gnu::always_inline]] void Gather(SklNodeData& record, const Vector3& scale) {
        using Entries = LinkedList<AnimationMixerValueInfo, 0>;
        const std::size_t first = mPending.size();
        Pending* out = nullptr;
        bool sampledOnly = false;
        int key = kNoKey;
        AnimationValueInterfaceBase* mixerValue = record.mpMixer;
        if (IsExactly<AnimationMixer<Transform>>(*mixerValue)) {
            auto& mixer = *static_cast<AnimationMixer<Transform>*>(mixerValue);
            if ((mixer.mFlags & AnimationValueInterfaceBase::kMixerResortPending) != 0)
                mixer.SortValues();
            const Entries& active = mixer.GetActiveValues();
            const int count = active.GetCount();
            mPending.Reserve(first + static_cast<std::size_t>(count));
            out = mPending.end();
            // Most mixers have the key of the one before: each entry is matched with the key's,
            // which holds what its controller gives, while each value evaluated is a plain
            // keyed track.
            AnimationMixerValueInfo* entry = active.GetHead();
            if (count == mExpectedCount &&
                (mixer.mFlags & AnimationValueInterfaceBase::kMixerSkipPaused) == mExpectedFlags) {
                for (const KeyEntry* expected = mpExpected; entry != nullptr;
                     entry = Entries::Next(entry), ++expected) {
                    AnimationValueInterfaceBase* value = entry->mpValue;
                    const std::uint32_t flags =
                        value != nullptr ? value->mFlags : AnimationValueInterfaceBase::kValueDisabled;
                    if (entry->mpController.Get() != expected->mpController ||
                        std::bit_cast<std::uint32_t>(entry->mWeight) != expected->mWeight ||
                        (flags & expected->mTestedFlags) != expected->mWantedFlags)
                        break;
                    if ((expected->mTestedFlags & AnimationValueInterfaceBase::kValueAdditive) == 0)
                        continue;
                    if (!IsExactly<KeyframedValue<Transform>>(*value))
                        break;
                    auto* keyed = static_cast<KeyframedValue<Transform>*>(value);
                    if (keyed->mSamples.IsEmpty())
                        break;
                    *out++ = {keyed, expected->mTime, entry};
                }
            }
            if (entry == nullptr && count == mExpectedCount) {
                sampledOnly = true;
                key = mLastKey;
            } else {
                out = GatherMix(mixer, mPending.end(), sampledOnly, key);
            }
            mPending.SetEnd(out);
        }
        // Filled in place: a record built aside and copied in reads back its parts stored
        // moments ago, a stall per joint.
        Joint* joint = mJoints.end();
        joint->mpRecord = &record;
        joint->mScale = scale;
        joint->mFirstSample = static_cast<int>(first);
        joint->mSampleCount = static_cast<int>(mPending.size() - first);
        joint->mbSampledOnly = sampledOnly;
        joint->mKey = key;
        mJoints.SetEnd(joint + 1);
    }

    // Gather's walk of a transform mixer whose entries are not the last key's, the records
    // written from out on; answers their end. sampledOnly, whether every value it evaluates was
    // sampled; key, the mixer's key when its walk may be shared (more than one active entry,
    // every value evaluated a plain keyed track), else kNoKey.
    [[gnu::noinline]] Pending* GatherMix(AnimationMixer<Transform>& mixer, Pending* out, bool& sampledOnly, int& key) {
        using Entries = LinkedList<AnimationMixerValueInfo, 0>;
        const Entries& active = mixer.GetActiveValues();
        const int count = active.GetCount();
        const std::uint32_t skipPaused = mixer.mFlags & AnimationValueInterfaceBase::kMixerSkipPaused;
        sampledOnly = true;
        // Non-zero once a track is additive or has no keys: its record is not a plain one.
        std::uint32_t notPlain = 0;
        for (AnimationMixerValueInfo* entry = active.GetHead(); entry != nullptr; entry = Entries::Next(entry)) {
            PlaybackController* controller = entry->mpController.Get();
            const float w = controller->GetActiveWeight() * entry->mWeight;
            AnimationValueInterfaceBase* value = entry->mpValue;
            if (!(w > 0.0f) || (skipPaused != 0 && controller->IsPaused()) || value == nullptr ||
                (value->mFlags & AnimationValueInterfaceBase::kValueDisabled) != 0)
                continue;
            if (!IsExactly<KeyframedValue<Transform>>(*value)) {
                sampledOnly = false;
                continue;
            }
            auto* keyed = static_cast<KeyframedValue<Transform>*>(value);
            notPlain |= (keyed->mFlags & AnimationValueInterfaceBase::kValueAdditive) |
                        static_cast<std::uint32_t>(keyed->mSamples.IsEmpty());
            *out++ = {keyed, controller->GetCurrentTime(), entry};
        }
        key = sampledOnly && notPlain == 0 && count > 1 ? FindKey(mixer) : kNoKey;
        return out;
    }

    // The key of mixer's walk, added when new and there is room.
    int FindKey(const AnimationMixer<Transform>& mixer) {
        const std::size_t first = mKeyEntries.size();
        for (const AnimationMixerValueInfo* entry = mixer.GetActiveValues().GetHead(); entry != nullptr;
             entry = LinkedList<AnimationMixerValueInfo, 0>::Next(entry)) {
            const AnimationValueInterfaceBase* value = entry->mpValue;
            PlaybackController* controller = entry->mpController.Get();
            const bool mayEvaluate =
                value != nullptr && (value->mFlags & AnimationValueInterfaceBase::kValueDisabled) == 0;
            const bool evaluated =
                controller->GetActiveWeight() * entry->mWeight > 0.0f &&
                ((mixer.mFlags & AnimationValueInterfaceBase::kMixerSkipPaused) == 0 || !controller->IsPaused()) &&
                mayEvaluate;
            const std::uint32_t tested = AnimationValueInterfaceBase::kValueDisabled |
                                         (evaluated ? AnimationValueInterfaceBase::kValueAdditive : 0u);
            const std::uint32_t wanted = mayEvaluate ? 0u : AnimationValueInterfaceBase::kValueDisabled;
            mKeyEntries.push_back({controller, std::bit_cast<std::uint32_t>(entry->mWeight),
                                   controller->GetCurrentTime(), tested, wanted});
        }
        const Key made = {first, mKeyEntries.size() - first,
                          mixer.mFlags & AnimationValueInterfaceBase::kMixerSkipPaused};
        int found = kNoKey;
        for (std::size_t k = 0; k < mKeys.size() && found == kNoKey; ++k) {
            const Key& key = mKeys[k];
            if (key.mCount == made.mCount && key.mMixerFlags == made.mMixerFlags &&
                std::memcmp(&mKeyEntries[key.mFirst], &mKeyEntries[first], made.mCount * sizeof(KeyEntry)) == 0)
                found = static_cast<int>(k);
        }
        if (found == kNoKey && mKeys.size() < kMostPlans) {
            found = static_cast<int>(mKeys.size());
            mKeys.push_back(made);
        } else {
            mKeyEntries.resize(first);
        }
        if (found != kNoKey)
            mLastKey = found;
        // The entries may have moved.
        const Key& expected = mKeys[static_cast<std::size_t>(mLastKey)];
        mpExpected = &mKeyEntries[expected.mFirst];
        mExpectedCount = static_cast<int>(expected.mCount);
        mExpectedFlags = expected.mMixerFlags;
        return found;
    }

    // Samples the values Gather listed, in order. The keys and kept set-ups of the values a few
    // places ahead are fetched meanwhile: each value's keys lie in a block of their own, and
    // waiting for them one value after another was a fifth of a pass.
    void SampleGathered() {
        constexpr std::size_t kAhead = 6;
        const std::size_t count = mPending.size();
        if (mSamples.size() < count) {
            mSamples.resize(count);
            mCurves.resize(count);
            mControls.resize(count);
            mTranslationControls.resize(count);
            mSetups.resize(count);
            mFractions.resize(count);
        }
        auto fetch = [](const void* start, std::size_t bytes) {
            for (std::size_t at = 0; at < bytes; at += 64)
                __builtin_prefetch(static_cast<const char*>(start) + at);
        };
        // The first three lines of a value's keys and the last key's line, without a loop: the
        // search reads both ends first, and a track of a few keys lies in them whole. Counted in
        // integers, as the keys may be none.
        auto fetchKeys = [](const KeyframedValue<Transform>& value) {
            const auto first = reinterpret_cast<std::uintptr_t>(value.mSamples.begin());
            const std::uintptr_t end = first + static_cast<std::uintptr_t>(value.mSamples.GetSize()) *
                                                   sizeof(KeyframedValue<Transform>::Sample);
            __builtin_prefetch(reinterpret_cast<const void*>(first));
            __builtin_prefetch(reinterpret_cast<const void*>(first + 64));
            __builtin_prefetch(reinterpret_cast<const void*>(first + 128));
            __builtin_prefetch(reinterpret_cast<const void*>(end - 1));
        };
        const Pending* pending = mPending.data();
        SampleOut out = {mSamples.data(), mControls.data(), mTranslationControls.data(),
                         mCurves.data(),  mSetups.data(),   mFractions.data(),
                         mCurveCount};
        for (std::size_t i = 0; i < count; ++i) {
            // Where the keys are, twice as far ahead.
            if (i + 2 * kAhead < count)
                __builtin_prefetch(&pending[i + 2 * kAhead].mpValue->mSamples);
            if (i + kAhead < count) {
                const KeyframedValue<Transform>* ahead = pending[i + kAhead].mpValue;
                fetchKeys(*ahead);
                fetch(&ahead->mRotationSetup, sizeof(ahead->mRotationSetup));
            }
            Sample(out, i, pending[i].mpValue, pending[i].mTime, pending[i].mpEntry);
        }
        mCurveCount = out.mCurveCount;
    }

    // What ComputeValue leaves in the initial record for a value found, written whole: copying
    // the initial record first and then the value stored most of it twice.
    void WriteRecord(const KeyframedValue<Transform>& value, ComputedValue<Transform>& record,
                     const Transform& found) const {
        const bool additive = value.IsAdditive();
        record.mValue = additive ? mInitialRecord.mValue : found;
        record.mAdditiveValue = additive ? found : mInitialRecord.mAdditiveValue;
        SetComputedContribution(record, additive ? 0.0f : 1.0f);
        record.mPassThrough = mInitialRecord.mPassThrough;
    }

    // Where Sample writes, taken once a pass: each record holds pointers, and a store of one
    // made the arrays' starts be read again for the next.
    struct SampleOut {
        PresampledTransform* mpSamples;
        SplineControls* mpControls;
        Vector3SplineControls* mpTranslationControls;
        Curve* mpCurves;
        const SplineSetup** mpSetups;
        float* mpFractions;
        std::size_t mCurveCount;
    };

    // KeyframedValue<Transform>::ComputeValue, with the spline left for the batch; a curve's
    // record is written once its rotation and translation are known.
    void Sample(SampleOut& out, std::size_t at, KeyframedValue<Transform>* value, float time,
                const AnimationMixerValueInfo* entry) {
        PresampledTransform& sample = out.mpSamples[at];
        sample.mpEntry = entry;
        KeyframedValue<Transform>::Segment segment;
        if (!value->FindSegment(time, segment)) {
            sample.mRecord = mInitialRecord;
            value->ComputeValue(&sample.mRecord, time, 1.0f);
            return;
        }
        if (segment.mpHeld != nullptr) {
            WriteRecord(*value, sample.mRecord, *segment.mpHeld);
            return;
        }
        const auto& low = *segment.mpLow;
        const auto& high = *segment.mpHigh;
        const Transform* before = nullptr;
        const Transform* after = nullptr;
        if (!KeyframeSegmentCurve(segment.mpPrevious->mValue, low.mValue, high.mValue, segment.mpNext->mValue,
                                  low.mTangentMode, high.mTangentMode, segment.mFraction, mOut, mReflectedBefore,
                                  mReflectedAfter, before, after)) {
            WriteRecord(*value, sample.mRecord, mOut);
            return;
        }
        const std::size_t curve = out.mCurveCount++;
        SplineControls& controls = out.mpControls[curve];
        controls = {before->mRot, low.mValue.mRot, high.mValue.mRot, after->mRot};
        Vector3SplineControls& translation = out.mpTranslationControls[curve];
        translation.Take(0, *before);
        translation.Take(1, low.mValue);
        translation.Take(2, high.mValue);
        translation.Take(3, *after);
        out.mpCurves[curve] = {value, static_cast<int>(at)};
        out.mpSetups[curve] = value->mRotationSetup.Find(controls);
        out.mpFractions[curve] = segment.mFraction;
    }

    // The rotations and translations of every curve at once, the rotations normalised as the
    // keyed value's curve does. The values whose kept set-up did not serve keep the one made, once
    // every spline is evaluated (a value sampled twice in a pass may be asked for two segments).
    void SampleCurves() {
        const int count = static_cast<int>(mCurveCount);
        // Grown only: a pass without curves (the solver pass of a skeleton without solvers)
        // would otherwise shrink them, and the next pass clear them all again.
        if (mMadeSetups.size() < mCurveCount) {
            mMadeSetups.resize(mCurveCount);
            mRotations.resize(mCurveCount);
            mTranslations.resize(mCurveCount);
        }
        CatmullRomManyPrepared(mControls.data(), mSetups.data(), mFractions.data(), mRotations.data(), count,
                               mMadeSetups.data());
        EvaluateVector3Splines(mTranslationControls.data(), mFractions.data(), mTranslations.data(), count);
        NormalizeRotations(mRotations.data(), count);
        for (int i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const Curve& curve = mCurves[at];
            if (mSetups[at] == nullptr)
                curve.mpValue->mRotationSetup.Keep(mControls[at], mMadeSetups[at]);
            WriteRecord(*curve.mpValue, mSamples[static_cast<std::size_t>(curve.mSample)].mRecord,
                        Transform(mRotations[at], mTranslations[at]));
        }
    }

    // Poses the sampled-only joints [first, last) in order, as UpdateNode would: every mix is
    // walked, their groups composed side by side, then each blend's slerp from its start side
    // by side. The joints of a plan are blended by it straight into their poses.
    void PoseRun(std::size_t first, std::size_t last, bool solverPass) {
        if (first >= last)
            return;
        const std::size_t count = last - first;
        const std::size_t keys = mKeys.size();
        // Grown only: each record is written before it is read.
        if (mMixes.size() < count) {
            mMixes.resize(count);
            mPosed.resize(count);
        }
        // Each key's joints in a stretch of count places.
        if (mPlaces.size() < keys * count) {
            mPlaces.resize(keys * count);
            mPlaceSamples.resize(keys * count);
        }
        // The first mixer of each key in the run makes its plan, and the others blend by it. No
        // value is evaluated within a run, so no controller changes. A joint that follows a plan
        // leaves its mixer alone.
        if (mPlans.size() < keys)
            mPlans.resize(keys);
        mPlanState.assign(keys, kUnplanned);
        mPlannedCount.assign(keys, 0);
        mWalked.clear();
        mWalkedAt.clear();
        std::size_t offset = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Joint& joint = mJoints[first + i];
            const PresampledTransform* samples = mSamples.data() + joint.mFirstSample;
            if (joint.mKey != kNoKey) {
                const auto key = static_cast<std::size_t>(joint.mKey);
                if (mPlanState[key] == kUnplanned) {
                    auto* mixer = static_cast<AnimationMixer<Transform>*>(joint.mpRecord->mpMixer);
                    mPlanState[key] = !mPlans[key].Make(*mixer, samples, joint.mSampleCount) ? kWalked
                                      : mPlans[key].GetGroupCount() == 0                     ? kPlannedEmpty
                                                                                             : kPlanned;
                }
                if (mPlanState[key] != kWalked) {
                    const std::size_t at = key * count + mPlannedCount[key]++;
                    mPlaces[at] = static_cast<std::uint32_t>(i);
                    mPlaceSamples[at] = samples;
                    continue;
                }
            }
            auto* mixer = static_cast<AnimationMixer<Transform>*>(joint.mpRecord->mpMixer);
            ComputedValue<Transform>& mix = mMixes[i];
            mix = InitialMix();
            const auto room = static_cast<std::size_t>(PrepareTransformMix(*mixer));
            // Grown only: their records are written before they are read.
            if (mGroups.size() < offset + room) {
                mGroups.resize(offset + room);
                mScratch.resize(offset + room);
            }
            const int walked = WalkTransformMix(*mixer, mix, samples, joint.mSampleCount, mGroups.data() + offset,
                                                mScratch.data() + offset);
            mWalked.push_back({&mix, nullptr, walked});
            mWalkedAt.push_back(offset);
            offset += room;
        }
        // A plan holding every joint of the run places their nodes as it poses them, in order.
        for (std::size_t key = 0; key < keys; ++key) {
            if (mPlannedCount[key] == count) {
                PosePlanned(key, first, count, solverPass, true);
                return;
            }
        }
        for (std::size_t key = 0; key < keys; ++key) {
            if (mPlannedCount[key] > 0)
                PosePlanned(key, first, count, solverPass, false);
        }
        for (std::size_t w = 0; w < mWalked.size(); ++w)
            mWalked[w].mpGroups = mGroups.data() + mWalkedAt[w];
        ComposeTransformMixes(mWalked.data(), static_cast<int>(mWalked.size()));

        // The walked joints' slerps from their starts. Grown only, and written by index: a run
        // slerps at most once a joint.
        if (mStarts.size() < count) {
            mStarts.resize(count);
            mTargets.resize(count);
            mAmounts.resize(count);
            mBlended.resize(count);
        }
        auto isPlanned = [this](const Joint& joint) {
            return joint.mKey != kNoKey && mPlanState[static_cast<std::size_t>(joint.mKey)] != kWalked;
        };
        std::size_t slerps = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Joint& joint = mJoints[first + i];
            if (isPlanned(joint))
                continue;
            const ComputedValue<Transform>& mixed = mMixes[i];
            if (TakesMixedRotation(mixed))
                continue;
            mStarts[slerps] = BlendStart(*joint.mpRecord).mRot;
            mTargets[slerps] = mixed.mValue.mRot;
            mAmounts[slerps] = mixed.mRotContribution;
            ++slerps;
        }
        SlerpMany(mStarts.data(), mTargets.data(), mAmounts.data(), mBlended.data(), static_cast<int>(slerps));
        std::size_t slerp = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Joint& joint = mJoints[first + i];
            if (isPlanned(joint)) {
                PlaceNode(*joint.mpRecord, mPosed[i]);
                continue;
            }
            const ComputedValue<Transform>& mixed = mMixes[i];
            const Quaternion& rotation = TakesMixedRotation(mixed) ? mixed.mValue.mRot : mBlended[slerp++];
            PoseFromMix(*joint.mpRecord, mixed, rotation, solverPass, joint.mScale);
        }
    }

    // Poses the joints of the key's plan in the run of count joints from first: their nodes
    // when place is set, else into mPosed by their places.
    void PosePlanned(std::size_t key, std::size_t first, std::size_t count, bool solverPass, bool place) {
        const TransformMixPlan& plan = mPlans[key];
        const std::uint32_t* places = mPlaces.data() + key * count;
        const std::size_t planned = mPlannedCount[key];
        const ComputedValue<Transform>& mixed = plan.GetResult();
        if (mTargets.size() < planned) {
            mStarts.resize(planned);
            mTargets.resize(planned);
            mAmounts.resize(planned);
            mBlended.resize(planned);
        }
        if (mMixedTranslations.size() < planned)
            mMixedTranslations.resize(planned);
        if (plan.GetGroupCount() > 0) {
            BlendPlannedTransforms(plan, mPlaceSamples.data() + key * count, static_cast<int>(planned), mTargets.data(),
                                   mMixedTranslations.data());
            NormalizeRotations(mTargets.data(), static_cast<int>(planned));
        } else {
            // A plan without groups leaves the initial value.
            std::fill_n(mTargets.begin(), planned, mixed.mValue.mRot);
            std::fill_n(mMixedTranslations.begin(), planned, mixed.mValue.mTrans);
        }
        const Quaternion* rotations = mTargets.data();
        if (!TakesMixedRotation(mixed)) {
            for (std::size_t k = 0; k < planned; ++k) {
                mStarts[k] = BlendStart(*mJoints[first + places[k]].mpRecord).mRot;
                mAmounts[k] = mixed.mRotContribution;
            }
            SlerpMany(mStarts.data(), mTargets.data(), mAmounts.data(), mBlended.data(), static_cast<int>(planned));
            rotations = mBlended.data();
        }
        const bool noAdditive = HasNoAdditive(mixed);
        for (std::size_t k = 0; k < planned; ++k) {
            const Joint& joint = mJoints[first + places[k]];
            SklNodeData& record = *joint.mpRecord;
            if (place) {
                Node* node = record.mpNode.Get();
                PoseOfPlan(record, mixed, mMixedTranslations[k], noAdditive, rotations[k], solverPass, joint.mScale,
                           node->mLocalRotation, node->mLocalPosition);
                // A stale node's subtree is stale already.
                if (node->IsGlobalValid())
                    node->Invalidate();
            } else {
                Transform& pose = mPosed[places[k]];
                PoseOfPlan(record, mixed, mMixedTranslations[k], noAdditive, rotations[k], solverPass, joint.mScale,
                           pose.mRot, pose.mTrans);
            }
        }
    }
};

constexpr int kFewestJointsSampledTogether = 8;

PoseSampling& Sampling() {
    thread_local PoseSampling sSampling;
    return sSampling;
}

} // namespace

void SkeletonInstance::UpdatePose(bool essentialOnly, bool solverPass) {
    Skeleton* skeleton = mhSkeleton.GetObject();
    const int entries = skeleton != nullptr ? skeleton->mEntries.GetSize() : 0;
    const Vector3 unit(1.0f, 1.0f, 1.0f);
    PoseSampling& sampling = Sampling();
    // A few joints gain nothing from sampling side by side: a block of splines is 8.
    if (sampling.mbBusy || mNodes.GetSize() < kFewestJointsSampledTogether) {
        for (int i = 0; i < mNodes.GetSize(); ++i) {
            const Vector3& scale = i < entries ? skeleton->mEntries[i].mAnimTranslationScale : unit;
            mNodes[i].UpdateNode(essentialOnly, solverPass, scale);
        }
        for (SklExtraNodeData* extra = mExtraNodes.GetHead(); extra != nullptr;
             extra = LinkedList<SklExtraNodeData, 0>::Next(extra))
            extra->UpdateNode(essentialOnly, solverPass, unit);
        return;
    }
    // Every keyed track of every joint is sampled first, the splines' rotations side by side;
    // then the joints blend their records and are posed, in the joints' order.
    sampling.mbBusy = true;
    sampling.Clear();
    const int nodes = mNodes.GetSize();
    sampling.mJoints.Reserve(static_cast<std::size_t>(nodes) + static_cast<std::size_t>(mExtraNodes.GetCount()));
    // The joints with a skeleton entry, then those without: no choice of scale per joint.
    const int scaled = entries < nodes ? entries : nodes;
    for (int i = 0; i < scaled; ++i) {
        if (mNodes[i].IsPosedIn(essentialOnly, solverPass))
            sampling.Gather(mNodes[i], skeleton->mEntries[i].mAnimTranslationScale);
    }
    for (int i = scaled; i < nodes; ++i) {
        if (mNodes[i].IsPosedIn(essentialOnly, solverPass))
            sampling.Gather(mNodes[i], unit);
    }
    for (SklExtraNodeData* extra = mExtraNodes.GetHead(); extra != nullptr;
         extra = LinkedList<SklExtraNodeData, 0>::Next(extra)) {
        if (extra->IsPosedIn(essentialOnly, solverPass))
            sampling.Gather(*extra, unit);
    }
    sampling.SampleGathered();
    sampling.SampleCurves();
    std::size_t run = 0;
    for (std::size_t i = 0; i < sampling.mJoints.size(); ++i) {
        const PoseSampling::Joint& joint = sampling.mJoints[i];
        if (joint.mbSampledOnly)
            continue;
        sampling.PoseRun(run, i, solverPass);
        const PresampledTransform* samples = sampling.mSamples.data() + joint.mFirstSample;
        joint.mpRecord->UpdateNode(essentialOnly, solverPass, joint.mScale, samples, joint.mSampleCount);
        run = i + 1;
    }
    sampling.PoseRun(run, sampling.mJoints.size(), solverPass);
    sampling.mbBusy = false;
}

void SkeletonInstance::Update() {
    const std::int32_t frame = GameEngineCore::GetFrameNumber();
    if (mLastUpdateFrame == frame)
        return;
    // Stamped first, so a solver that asks for the pose meanwhile gets it as it stands.
    mLastUpdateFrame = frame;

    Agent* agent = mpAgent.Get();
    Node* own = agent != nullptr ? agent->GetNode() : nullptr;
    if (own != nullptr && own->mpParent != nullptr) {
        Agent* holder = own->mpParent->mpAgent;
        SkeletonInstance* under = holder != agent ? FindOnAgent(holder) : nullptr;
        if (under != nullptr && under != this)
            under->Update();
    }

    Scene* scene = agent != nullptr ? agent->GetScene() : nullptr;
    const bool essentialOnly = GameEngineCore::GetFrameTimer().IsNotYetAdvanced() && scene != nullptr &&
                               (scene->GetSceneFlags() & Scene::kFlagStopMotion) != 0;

    using List = LinkedList<SkeletonSolver, 0>;
    UpdatePose(essentialOnly, false);
    for (SkeletonSolver* solver = mSolvers.GetHead(); solver != nullptr;) {
        SkeletonSolver* next = List::Next(solver);
        solver->Solve();
        solver = next;
    }
    UpdatePose(essentialOnly, true);
    for (SkeletonSolver* solver = mSolvers.GetHead(); solver != nullptr;) {
        SkeletonSolver* next = List::Next(solver);
        solver->EndSolve();
        solver = next;
    }
}

int SkeletonInstance::ComputeSkinningMatrices(Matrix4* out, int count) {
    if (out == nullptr || count <= 0)
        return 0;
    Node* reference = mpAgent ? mpAgent->GetNode() : nullptr;
    if (reference == nullptr && mpRootNode)
        reference = mpRootNode->mpParent;
    const Transform origin = reference != nullptr ? reference->GetGlobalTransform() : Transform();
    const Quaternion toLocal = origin.mRot.Conjugate();
    const int written = count < mNodes.GetSize() ? count : mNodes.GetSize();
    for (int i = 0; i < written; ++i) {
        const SklNodeData& record = mNodes[i];
        const Transform joint = record.mpNode ? record.mpNode->GetGlobalTransform() : Transform();
        const Transform relative(toLocal * joint.mRot, (joint.mTrans - origin.mTrans) * toLocal);
        const Quaternion inverseRot = record.mRestXform.mRot.Conjugate();
        const Transform inverse(inverseRot, (-record.mRestXform.mTrans) * inverseRot);
        const Transform skin(relative.mRot * inverse.mRot, relative.mTrans + inverse.mTrans * relative.mRot);
        MatrixUniformScaleRotationTranslation(out[i], 1.0f, skin.mRot, skin.mTrans);
    }
    return written;
}

// Solvers -------------------------------------------------------------------------------------------

void SkeletonInstance::AddSolver(SkeletonSolver* solver) {
    if (solver == nullptr || !solver->mpController)
        return;
    SkeletonInstance* bound = solver->mpSkeletonInstance.Get();
    if (bound != nullptr && bound != this)
        return;
    for (SkeletonSolver* listed = mSolvers.GetHead(); listed != nullptr;
         listed = LinkedList<SkeletonSolver, 0>::Next(listed)) {
        if (listed == solver)
            return;
    }
    mSolvers.AddTail(solver);
    solver->mpSkeletonInstance = this;
    solver->MarkJointsDirty();
    solver->mpController->mKillCallbacks.Add(new KillCallback(this, &SkeletonInstance::RemoveSolvers));
}

void SkeletonInstance::RemoveSolvers(PlaybackController* controller) {
    bool removed = false;
    for (SkeletonSolver* solver = mSolvers.GetHead(); solver != nullptr;) {
        SkeletonSolver* next = LinkedList<SkeletonSolver, 0>::Next(solver);
        if (solver->mpController.Get() == controller) {
            Unlink(solver);
            solver->Detach();
            removed = true;
        }
        solver = next;
    }
    if (removed)
        RemarkSolverJoints();
}

void SkeletonInstance::RemoveSolver(SkeletonSolver* solver) {
    Unlink(solver);
    solver->SkeletonSolver::Detach();
    RemarkSolverJoints();
}

void SkeletonInstance::Unlink(SkeletonSolver* solver) {
    if (PlaybackController* controller = solver->mpController.Get())
        controller->mKillCallbacks.Remove(KillCallback(this, &SkeletonInstance::RemoveSolvers));
    mSolvers.Remove(solver);
}

void SkeletonInstance::RemarkSolverJoints() {
    // Extra nodes keep theirs.
    for (SklNodeData& record : mNodes)
        record.mFlags &= ~SklNodeData::eSolverDriven;
    for (SkeletonSolver* solver = mSolvers.GetHead(); solver != nullptr;
         solver = LinkedList<SkeletonSolver, 0>::Next(solver))
        solver->MarkJointsDirty();
}

void SkeletonInstance::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<SkeletonInstance> b(description);
    b.TypedEntries(&OwnAllocationEntries<SkeletonInstance>::kEntries);
    b.Member<&SkeletonInstance::mpAgent>("mpAgent");
    b.Member<&SkeletonInstance::mhSkeleton>("mhSkeleton");
    b.Member<&SkeletonInstance::mNodes>("mNodes");
}
