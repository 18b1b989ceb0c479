#include "motion/PathTo.h"

#include "app/DefaultPropertyFile.h"
#include "meta/MathTypes.h"
#include "meta/MetaClassBuilder.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/Method1.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

namespace {

template <class T, class Setter> void PathToBind(PropertySet& props, PathTo* owner, const char* key, Setter setter) {
    props.AddKeyCallback(Symbol(key), new Method1<PathTo, T>(owner, setter));
}

} // namespace

PathTo::PathTo(const PathTo& other)
    : mpAgent(other.mpAgent), mEnablePathing(other.mEnablePathing), mDistanceTraveled(other.mDistanceTraveled),
      mMaxPathLength(other.mMaxPathLength), mRadius(other.mRadius), mUseDir(other.mUseDir) {}

PathTo::~PathTo() {
    if (PropertySet* props = mpAgent ? mpAgent->GetRuntimeProperties() : nullptr)
        props->RemoveCallbacksForOwner(this);
}

void PathTo::RegisterMetaClass(MetaClassDescription* description) {
    MetaClassBuilder<PathTo> b(description);
    b.Member<&PathTo::mEnablePathing>("mEnablePathing");
    b.Member<&PathTo::mDistanceTraveled>("mDistanceTraveled");
    b.Member<&PathTo::mMaxPathLength>("mMaxPathLength");
    b.Member<&PathTo::mRadius>("mRadius");
    b.Member<&PathTo::mUseDir>("mUseDir");
}

void PathTo::SetModuleDefaults(PropertySet& set) {
    set.SetKeyValue<bool>(Symbol(kKeyEnablePathing), true, true);
    set.SetKeyValue<bool>(Symbol(kKeyScriptEnforced), true, true);
    set.SetKeyValue<float>(Symbol(kKeyDistanceTraveled), 0.0f, true);
    set.SetKeyValue<float>(Symbol(kKeyMaxPathLength), 1000.0f, true);
    set.SetKeyValue<float>(Symbol(kKeyWalkRadius), 0.5f, true);
    set.SetKeyValue<Vector3>(Symbol(kKeyUseDirection), Vector3(0.0f, 0.0f, 1.0f), true);
}

bool PathTo::WriteModuleProperties() {
    return WriteDefaultPropertyFile(FileSysBase::kRootGameData, "game data folder", String(kModulePropertyFolder),
                                    kModuleFileName, [](PropertySet& set) {
                                        SetModuleDefaults(set);
                                        set.mPropertyFlags.Set(PropertySet::kFlagLoadedFromFile);
                                    });
}

void PathTo::AttachToAgent(Ptr<Agent>& agent, const Handle<PropertySet>& moduleFile) {
    if (!agent || !AgentHasModule(agent.Get(), moduleFile))
        return;
    Node* node = agent->GetNode();
    if (node == nullptr || node->GetObjData<PathTo>(Symbol(), false) != nullptr)
        return;
    // Made as the node's object data is deleted: through the type's typed entries.
    auto* record = static_cast<PathTo*>(MetaClassDescription_Typed<PathTo>::New());
    if (record == nullptr)
        return;
    record->SetAgent(agent);
    if (node->AddObjData(record, Symbol()) == nullptr)
        MetaClassDescription_Typed<PathTo>::Delete(record);
}

PathTo* PathTo::FromAgent(Agent* agent) {
    Node* node = agent != nullptr ? agent->GetNode() : nullptr;
    return node != nullptr ? node->GetObjData<PathTo>(Symbol(), false) : nullptr;
}

void PathTo::SetAgent(const Ptr<Agent>& agent) {
    Ptr<Agent> incoming = agent;
    if (PropertySet* old = mpAgent ? mpAgent->GetRuntimeProperties() : nullptr)
        old->RemoveCallbacksForOwner(this);
    mpAgent = incoming;
    PropertySet* props = mpAgent ? mpAgent->GetRuntimeProperties() : nullptr;
    if (props == nullptr)
        return;
    PathToBind<bool>(*props, this, kKeyEnablePathing, &PathTo::SetEnablePathing);
    PathToBind<float>(*props, this, kKeyDistanceTraveled, &PathTo::SetDistanceTraveled);
    PathToBind<float>(*props, this, kKeyMaxPathLength, &PathTo::SetMaxPathLength);
    PathToBind<float>(*props, this, kKeyWalkRadius, &PathTo::SetRadius);
    PathToBind<Vector3>(*props, this, kKeyUseDirection, &PathTo::SetUseDir);
    props->CallCallbacksForOwner(this);
}
