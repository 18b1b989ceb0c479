#pragma once

#include "SceneTestSupport.h"
#include "meta/ColorType.h"
#include "scene/Camera.h"
#include "scene/LightGroup.h"
#include "scene/LightInstance.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

// Lights of agents of the test's scene over a light module file written with the module's
// defaults, and the camera module file the shadow cameras are made from.
class LightTest : public SceneTest {
protected:
    LightTest() {
        mLightFile = MakeSet(LightInstance::kModuleFile);
        LightInstance::AddModuleKeys(Of(mLightFile));
        mCameraFile = MakeSet(Camera::kModuleFile);
        InitModulePropertyHandles();
    }

    // The agent's class set: the light file as parent, then the keys given.
    Handle<PropertySet> LightClass(const std::string& name) {
        Handle<PropertySet> classProps = MakeSet(name + ".prop");
        Of(classProps).AddParent(mLightFile, false);
        return classProps;
    }

    LightInstance* MakeLight(Scene* scene, const char* name, const Vector3& pos = Vector3(),
                             const Quaternion& rot = Quaternion::Identity) {
        return LightOf(MakeLightAgent(scene, name, LightClass(name), pos, rot));
    }

    Ptr<Agent> MakeLightAgent(Scene* scene, const char* name, const Handle<PropertySet>& classProps,
                              const Vector3& pos = Vector3(), const Quaternion& rot = Quaternion::Identity) {
        Ptr<Agent> agent = CreateAndSetUp(scene, name, classProps);
        Node* node = agent->GetNode();
        node->mLocalPosition = pos;
        node->mLocalRotation = rot;
        node->Invalidate();
        return agent;
    }

    static LightInstance* LightOf(const Ptr<Agent>& agent) {
        return agent ? agent->GetNode()->GetObjData<LightInstance>(Symbol(), false) : nullptr;
    }

    template <class T> static void SetKey(LightInstance* light, const char* key, const T& value) {
        light->GetAgent()->GetRuntimeProperties()->SetKeyValue(Symbol(key), value, true);
        PropertySet::UpdateModifiedSets();
    }

    static Set<String> Names(std::initializer_list<const char*> names) {
        Set<String> set;
        for (const char* name : names)
            set.insert(String(name));
        return set;
    }

    static int CountIn(Scene* scene, const char* group, const LightInstance* light) {
        LightGroup* g = scene->GetLightGroup(Symbol(group), false);
        if (g == nullptr)
            return -1;
        int count = 0;
        for (const LightInstance* member : g->GetLights())
            count += member == light ? 1 : 0;
        return count;
    }

    // The scene's groups in list order, as the Symbols of their names.
    static std::vector<Symbol> Groups(Scene* scene) {
        std::vector<Symbol> names;
        for (LightGroup* g = scene->mLightGroups.GetHead(); g != nullptr; g = scene->mLightGroups.Next(g))
            names.push_back(g->mName);
        return names;
    }
    static std::vector<Symbol> Symbols(std::initializer_list<const char*> names) {
        std::vector<Symbol> symbols;
        for (const char* name : names)
            symbols.emplace_back(name);
        return symbols;
    }

    Handle<PropertySet> mLightFile;
    Handle<PropertySet> mCameraFile;
};
