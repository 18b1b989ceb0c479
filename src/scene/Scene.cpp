#include "scene/Scene.h"

#include "meta/IntrinsicTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"

void Scene::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<Scene> b(description);
    b.Extension("scene");
    b.Member<&Scene::mTimeScale>("mTimeScale");
    b.Member<&Scene::mbActive>("mbActive");
    b.Member<&Scene::mbHidden>("mbHidden");
    b.Member<&Scene::mName>("mName");
    b.Member<&Scene::mReferencedScenes>("mReferencedScenes");
}

Scene::AgentInfo* Scene::FindAgentInfo(const Symbol& name) {
    auto found = mAgentInfoSet.find(name);
    return found != mAgentInfoSet.end() ? &*found : nullptr;
}

Ptr<Agent> Scene::GetSceneAgent() {
    AgentInfo* info = FindAgentInfo(Symbol(mName));
    return info != nullptr ? info->mpAgent : Ptr<Agent>();
}

Scene::AgentInfo::AgentInfo(const AgentInfo& other)
    : IntrusiveSetHook<TagAgentInfoSet>(), mpPrev(other.mpPrev), mpNext(other.mpNext), mpAgent(other.mpAgent),
      mAgentName(other.mAgentName), mAgentNameSymbol(other.mAgentNameSymbol), mFlags(other.mFlags) {}

void Scene::AgentInfo::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<AgentInfo> b(description);
    b.Operation<eMetaOpSerialize>(&AgentInfo::MetaOperation_Serialize);
    b.Member<&AgentInfo::mpAgent>("mpAgent");
    b.Member<&AgentInfo::mAgentName>("mAgentName");
    b.Member<&AgentInfo::mAgentSceneProps>("mAgentSceneProps");
}

MetaOpResult Scene::AgentInfo::MetaOperation_Serialize(void* object, MetaClassDescription* description,
                                                       MetaMemberDescription* member, void* userData) {
    auto* info = static_cast<AgentInfo*>(object);
    auto* stream = static_cast<MetaStream*>(userData);
    if (info == nullptr || stream == nullptr)
        return eMetaOp_Fail;
    const MetaOpResult walked = Meta::MetaOperation_Serialize(object, description, member, userData);
    if (!stream->IsWrite())
        info->mAgentNameSymbol = Symbol(info->mAgentName);
    // A failed read must not pass for a whole record.
    return walked == eMetaOp_Fail ? eMetaOp_Fail : eMetaOp_Succeed;
}
