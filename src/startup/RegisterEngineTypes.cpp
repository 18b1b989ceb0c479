#include "startup/RegisterEngineTypes.h"

#include "animation/CompressedPhonemeKeys.h"
#include "animation/CompressedQuaternionKeys2.h"
#include "animation/CompressedTransformKeys.h"
#include "animation/CompressedVector3Keys2.h"
#include "animation/CompressedVertexNormalKeys.h"
#include "animation/CompressedVertexPositionKeys.h"
#include "animation/ComputedValueDerived.h"
#include "animation/IdleSlotDefaults.h"
#include "animation/KeyframedValue.h"
#include "animation/PhonemeKey.h"
#include "animation/SingleQuaternionValue.h"
#include "animation/SingleVector3Value.h"
#include "animation/Skeleton.h"
#include "animation/Z4VertexBufferSample.h"
#include "chore/ActingOverridablePropOwner.h"
#include "chore/AnimOrChore.h"
#include "chore/Chore.h"
#include "chore/PhonemeTable.h"
#include "chore/StyleGuideRef.h"
#include "containers/DCArray.h"
#include "containers/Map.h"
#include "containers/Set.h"
#include "dialog/DialogItem.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgChoicesChildPost.h"
#include "dlg/data/DlgChoicesChildPre.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgConditionRule.h"
#include "dlg/data/DlgConditionTime.h"
#include "dlg/data/DlgConditionalCase.h"
#include "dlg/data/DlgFolderChild.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeChore.h"
#include "dlg/data/DlgNodeConditional.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeIdle.h"
#include "dlg/data/DlgNodeJump.h"
#include "dlg/data/DlgNodeLogic.h"
#include "dlg/data/DlgNodeNotes.h"
#include "dlg/data/DlgNodeParallel.h"
#include "dlg/data/DlgNodeScript.h"
#include "dlg/data/DlgNodeSequence.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/data/DlgNodeWait.h"
#include "dlg/data/DlgObjID.h"
#include "dlg/data/DlgObjectProps.h"
#include "dlg/runtime/DlgNodeInstanceParallel.h"
#include "dlg/runtime/DlgNodeInstanceSequence.h"
#include "language/LanguageRes.h"
#include "language/LanguageResProxy.h"
#include "language/LanguageResource.h"
#include "language/TextAlignmentType.h"
#include "media/AudioData.h"
#include "media/MovieCaptureInfo.h"
#include "media/SoundData.h"
#include "media/SoundReverbPreset.h"
#include "media/StringFilter.h"
#include "meta/ColorType.h"
#include "meta/IntrinsicTypes.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/UIDTypes.h"
#include "motion/InverseKinematics.h"
#include "motion/InverseKinematicsAttach.h"
#include "motion/NavCam.h"
#include "motion/ProceduralEyes.h"
#include "motion/Procedural_LookAt.h"
#include "motion/Procedural_LookAt_Value.h"
#include "propertyset/PropertySet.h"
#include "render/Z4EffectBinaryDataHlsl_D3D.h"
#include "render/Z4RenderStateBlock.h"
#include "render/Z4SamplerStateBlock.h"
#include "render/Z4Texture.h"
#include "resources/Handle.h"
#include "resources/HandleLock.h"
#include "scene/CameraFacingTypes.h"
#include "scene/LightType.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "scene/ZTestFunction.h"
#include "services/Rules.h"

namespace {

template <class... T> void Register() {
    (GetMetaClassDescription<T>(), ...);
}

} // namespace

namespace Meta {

void RegisterEngineTypes() {
    // The intrinsic types, whose getters install their serialise, text, checksum, equivalence,
    // interpolation, conversion, comparison and arithmetic operations.
    RegisterIntrinsicTypes();
    Register<AnimOrChore, PhonemeKey>();
    // Handle values that animation can compute (operation 48 of every handle type).
    ComputedValueDerived<HandleBase>::InstallCreator();

    Register<ActingOverridablePropOwner, CameraFacingTypes, Color>();

    Register<CompressedPhonemeKeys, CompressedQuaternionKeys2, CompressedTransformKeys, CompressedVector3Keys2,
             CompressedVertexNormalKeys, CompressedVertexPositionKeys>();

    Register<DCArray<bool>, DCArray<Color>, DCArray<DCArray<String>>, DCArray<float>, DCArray<Handle<AnimOrChore>>,
             DCArray<Handle<AudioData>>, DCArray<Handle<SoundData>>, DCArray<Handle<Chore>>,
             DCArray<Handle<PropertySet>>, DCArray<Handle<Rules>>, DCArray<Handle<Scene>>, DCArray<Handle<Z4Texture>>,
             DCArray<HandleLock<Scene>>, DCArray<int>, DCArray<String>, DCArray<Vector3>>();

    Register<DialogItem::EnumPlaybackMode, DlgChoice, DlgChoicesChildPre, DlgChoicesChildPost, DlgConditionalCase,
             DlgConditionInput, DlgConditionRule, DlgConditionTime, DlgFolderChild>();
    Register<DlgNodeChoices, DlgNodeConditional, DlgNodeChore, DlgNodeExchange, DlgNodeExit, DlgNodeIdle, DlgNodeJump,
             DlgNodeLogic, DlgNodeNotes, DlgObjectProps, DlgNodeScript, DlgNodeSequence, DlgNodeSequence::Element,
             DlgNodeParallel, DlgNodeParallel::PElement, DlgNodeStart, DlgNodeText, DlgNodeWait, LanguageRes,
             LanguageResProxy>();
    Register<Map<DlgObjID, int, DlgObjIDLess>, DlgNodeInstanceSequence::ElemInstanceData,
             DCArray<DlgNodeInstanceSequence::ElemInstanceData>, DlgNodeInstanceParallel::ElemInstanceData,
             DCArray<DlgNodeInstanceParallel::ElemInstanceData>>();

    Register<Handle<PhonemeTable>, IdleSlotDefaults, InverseKinematics, InverseKinematicsAttach,
             KeyframedValue<Z4VertexBufferSample<Z4NormalSampleData, Z4HeapAllocator>>, LightType>();

    Register<Map<int, LanguageResource>, Map<String, bool>, Map<String, float>, Map<String, int>, Map<String, String>,
             Map<String, StyleGuideRef>>();
    Register<Map<Symbol, Symbol>>();
    Register<Map<String, DCArray<String>>, Map<String, Vector3>, MovieCaptureInfo, NavCam::EnumMode, PhonemeKey,
             PhonemeTable, Polar, Procedural_LookAt>();
    Register<Procedural_LookAt::Constraint, DCArray<Procedural_LookAt::Constraint>, Procedural_LookAt_Value,
             ProceduralEyes, Rect>();
    Register<Set<String>, SingleQuaternionValue, SingleVector3Value>();
    Register<SoundReverbPreset, StringFilter>();
    Register<Symbol, Scene::AgentInfo, TRange<float>>();
    Register<UID::Generator, UID::Owner>();
    Register<Vector2, Vector3>();
    Register<Z4RenderStateBlock, Z4SamplerStateBlock>();
    Register<TextAlignmentType, ZTestFunction>();
    Register<Z4EffectBinaryDataHlsl_D3D>();

    // Registered on the way by the mixer operations of the animated value types.
    Register<PropertySet, Handle<PropertySet>, Skeleton, Handle<Skeleton>>();

    RegisterSceneTypes();
}

} // namespace Meta
