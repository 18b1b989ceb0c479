// The text module's file as a started engine writes it: every key at its default, the two
// document keys typed by the dialog libraries' handles.
#include "dialog/DialogResource.h"
#include "dlg/data/Dlg.h"
#include "language/Font.h"
#include "language/TextAlignmentType.h"
#include "language/TextModule.h"
#include "meta/ColorType.h"
#include "meta/MathTypes.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "startup/Startup.h"
#include "testsupport/EngineCycleFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>

namespace {

class TextModuleFileTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }
};

template <class T> std::function<bool(PropertySet&)> Is(const char* key, std::function<bool(const T&)> test) {
    return [key, test](PropertySet& set) {
        const T* value = set.GetKeyValuePtr<T>(Symbol(key), false);
        return value != nullptr && test(*value);
    };
}
template <class T> std::function<bool(PropertySet&)> Equals(const char* key, T expected) {
    return Is<T>(key, [expected](const T& value) { return value == expected; });
}
std::function<bool(PropertySet&)> EmptyText(const char* key) {
    return Is<String>(key, [](const String& value) { return value.empty(); });
}
template <class T> std::function<bool(PropertySet&)> EmptyHandle(const char* key) {
    return Is<Handle<T>>(key, [](const Handle<T>& value) { return value.IsEmpty(); });
}
std::function<bool(PropertySet&)> AlignmentIs(const char* key, int expected) {
    return Is<TextAlignmentType>(key, [expected](const TextAlignmentType& v) { return v.mAlignmentType == expected; });
}

} // namespace

TEST_F(TextModuleFileTest, TheWrittenFileHoldsTheThirtyThreeKeysAtTheirDefaults) {
    Start();
    ASSERT_TRUE(TextModule::WriteDefaults()) << mLog;
    auto set = std::make_unique<PropertySet>();
    {
        MetaStream stream;
        ASSERT_TRUE(
            stream.Open(String((DataPath() + "/Properties/Modules/module_text.prop").c_str()), MetaStream::eModeRead));
        ASSERT_NE(Meta::PerformSerialize(set.get(), GetMetaClassDescription<PropertySet>(), nullptr, stream),
                  eMetaOp_Fail);
    }
    const std::function<bool(PropertySet&)> checks[] = {
        Equals("Text Color", Color(1.0f, 1.0f, 1.0f, 1.0f)),
        EmptyHandle<Font>("Text Font"),
        Equals("Text Scale", 1.0f),
        Equals("Non-Proportional Text Scale", Vector3(1.0f, 1.0f, 1.0f)),
        Equals("Text Kerning", 1.0f),
        Equals("Text Leading", 1.0f),
        EmptyText("Text String"),
        Equals("Text Background", false),
        Equals("Text Confine", false),
        AlignmentIs("Text Alignment Horizontal", 2),
        AlignmentIs("Text Alignment Vertical", 0),
        Equals("Text Shadow Color", Color(0.0f, 0.0f, 0.0f, 1.0f)),
        Equals("Text Shadow Height", 1.0f),
        Equals("Text Background Color", Color(70.0f / 255.0f, 114.0f / 255.0f, 215.0f / 255.0f, 1.0f)),
        Equals("Text Width", 0.0f),
        Equals("Text Min Width", 0.0f),
        Equals("Text Min Height", 0.0f),
        Equals("Text Extrude X", 2.0f),
        Equals("Text Extrude Y", 2.0f),
        Equals("Text Offset", Vector3(0.0f, 0.0f, 0.0f)),
        Equals("Text Playback Speed", 5.0f),
        Equals("Text Percent To Display", 1.0f),
        Equals("Text Max Lines To Display", 0),
        Equals("Text Render Layer", 0),
        EmptyHandle<DialogResource>("Text Dialog File"),
        EmptyText("Text Dialog Text Resource"),
        EmptyHandle<Dlg>("Text Dialog 2.0 File"),
        EmptyText("Text Dialog 2.0 Node Name"),
        EmptyText("Text Key Agent Name"),
        EmptyText("Text Key Name"),
        EmptyText("Text Key Format String"),
        Equals("Text Reference Screen Size", Vector2(800.0f, 600.0f)),
        Equals("Text World Space Z", false),
    };
    int index = 0;
    for (const auto& check : checks) {
        SCOPED_TRACE(index++);
        EXPECT_TRUE(check(*set));
    }
    Set<Symbol> keys;
    set->GetKeys(keys, false);
    EXPECT_EQ(keys.size(), std::size(checks));
}
