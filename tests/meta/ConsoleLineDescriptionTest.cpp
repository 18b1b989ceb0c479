#include "core/Console.h"

#include "core/TextBuffer.h"
#include "meta/Function1.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaHooks.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Seen {
    MetaClassDescription* type;
    int length;
};
std::vector<Seen> gSeen;

// A listener that reads the line through its description, as generic code does.
class LineReader : public Function1<TextBuffer::Line> {
public:
    LineReader() : Function1<TextBuffer::Line>(&Ignore) {}
    static void Ignore(const TextBuffer::Line&) {}
    void Call1(const void* value, MetaClassDescription* type) override {
        int length = -1;
        if (type != nullptr) {
            if (MetaMemberDescription* member = type->FindMember("mLength"))
                std::memcpy(&length, static_cast<const char*>(value) + member->mOffset, sizeof length);
        }
        gSeen.push_back({type, length});
    }
};

} // namespace

TEST(ConsoleLineDescription, ListenersReceiveTheLineWithItsDescription) {
    InstallMetaHooks();
    gSeen.clear();
    ConsoleRecorder console;
    GetConsole()->AddListener(new LineReader());
    GetConsole()->Print("abc\n");
    ASSERT_EQ(gSeen.size(), 1u);
    MetaClassDescription* line = GetMetaClassDescription<TextBuffer::Line>();
    EXPECT_EQ(gSeen[0].type, line);
    EXPECT_EQ(gSeen[0].length, 4);
    EXPECT_EQ(std::string(line->GetTypeName()), "TextBuffer::Line");
    ASSERT_NE(line->FindMember("mLength"), nullptr);
    EXPECT_EQ(line->FindMember("mLength")->GetMemberType(), GetMetaClassDescription<int>());

    // After the registry is released, the description is built again for the next line.
    MetaClassDescription::FreeAll();
    GetConsole()->Print("\n");
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[1].type, line);
    EXPECT_EQ(gSeen[1].length, 1);
    EXPECT_TRUE(line->IsInitialized());
    MetaClassDescription::FreeAll();
}

TEST(ConsoleLineDescription, TypedEntriesMakeZeroedAndCopiedLineRecords) {
    ConsoleRecorder console;
    GetConsole()->Print("hello\n");
    MetaClassDescription* type = GetMetaClassDescription<TextBuffer::Line>();
    auto* fresh = static_cast<TextBuffer::Line*>(type->New());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetLength(), 0);
    EXPECT_EQ(fresh->GetLevel(), 0);
    type->CopyConstruct(fresh, GetConsole()->GetTextBuffer().GetOldestLine());
    EXPECT_EQ(fresh->GetLength(), 6);
    type->Delete(fresh);
    MetaClassDescription::FreeAll();
}
