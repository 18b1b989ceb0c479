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
#include "testsupport/ModuleKeyChecks.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>

namespace {

class TextModuleFileTest : public EngineCycleFixture {
protected:
    void InstallStartup() override { Startup::InstallAll(); }
};

KeyCheck EmptyText(const char* key) {
    return KeyIs<String>(key, [](const String& value) { return value.empty(); });
}
template <class T> KeyCheck EmptyHandle(const char* key) {
    return KeyIs<Handle<T>>(key, [](const Handle<T>& value) { return value.IsEmpty(); });
}
KeyCheck AlignmentIs(const char* key, int expected) {
    return KeyIs<TextAlignmentType>(key,
                                    [expected](const TextAlignmentType& v) { return v.mAlignmentType == expected; });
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
    const KeyCheck checks[] = {
        KeyEquals("Text Color", Color(1.0f, 1.0f, 1.0f, 1.0f)),
        EmptyHandle<Font>("Text Font"),
        KeyEquals("Text Scale", 1.0f),
        KeyEquals("Non-Proportional Text Scale", Vector3(1.0f, 1.0f, 1.0f)),
        KeyEquals("Text Kerning", 1.0f),
        KeyEquals("Text Leading", 1.0f),
        EmptyText("Text String"),
        KeyEquals("Text Background", false),
        KeyEquals("Text Confine", false),
        AlignmentIs("Text Alignment Horizontal", 2),
        AlignmentIs("Text Alignment Vertical", 0),
        KeyEquals("Text Shadow Color", Color(0.0f, 0.0f, 0.0f, 1.0f)),
        KeyEquals("Text Shadow Height", 1.0f),
        KeyEquals("Text Background Color", Color(70.0f / 255.0f, 114.0f / 255.0f, 215.0f / 255.0f, 1.0f)),
        KeyEquals("Text Width", 0.0f),
        KeyEquals("Text Min Width", 0.0f),
        KeyEquals("Text Min Height", 0.0f),
        KeyEquals("Text Extrude X", 2.0f),
        KeyEquals("Text Extrude Y", 2.0f),
        KeyEquals("Text Offset", Vector3(0.0f, 0.0f, 0.0f)),
        KeyEquals("Text Playback Speed", 5.0f),
        KeyEquals("Text Percent To Display", 1.0f),
        KeyEquals("Text Max Lines To Display", 0),
        KeyEquals("Text Render Layer", 0),
        EmptyHandle<DialogResource>("Text Dialog File"),
        EmptyText("Text Dialog Text Resource"),
        EmptyHandle<Dlg>("Text Dialog 2.0 File"),
        EmptyText("Text Dialog 2.0 Node Name"),
        EmptyText("Text Key Agent Name"),
        EmptyText("Text Key Name"),
        EmptyText("Text Key Format String"),
        KeyEquals("Text Reference Screen Size", Vector2(800.0f, 600.0f)),
        KeyEquals("Text World Space Z", false),
    };
    ExpectExactlyTheseKeys(*set, checks);
}
