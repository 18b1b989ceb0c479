#include "chore/DependencyLoader.h"

#include "ChoreTestSupport.h"
#include "containers/DCArray.h"
#include "core/String.h"
#include "meta/Meta.h"
#include "meta/MetaClassDescription_Typed.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Loader = DependencyLoader<1>;

std::vector<std::string> NamesOf(const Loader& loader) {
    std::vector<std::string> names;
    if (const DCArray<String>* list = loader.GetNames()) {
        for (const String& name : *list)
            names.emplace_back(name.c_str());
    }
    return names;
}

TEST(DependencyLoader, IsDescribedAsAnUnblockedTypeWithoutMembers) {
    MetaClassDescription* description = GetMetaClassDescription<Loader>();
    EXPECT_EQ(description->GetTypeName(), "DependencyLoader<1>");
    EXPECT_NE(description->mFlags & kMetaClassSetOnly100000, 0u);
    EXPECT_EQ(description->mFlags & kMetaClassNoSizeBlock, 0u);
    EXPECT_EQ(description->mpFirstMember, nullptr);
}

TEST(DependencyLoader, WritesZeroWithoutAListAndTheTypedListWithOne) {
    struct Case {
        const char* label;
        std::vector<const char*> names;
        std::string body;
    };
    const Case cases[] = {
        {"no list", {}, "0"},
        {"two names", {"walk.anm", "Sit.chore"}, StoredDependencies({"walk.anm", "Sit.chore"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ObjectStreams streams;
        Loader loader;
        if (!c.names.empty()) {
            DCArray<String> names;
            for (const char* name : c.names)
                names.AppendElement(String(name));
            loader.SetNames(names);
        }
        const ObjectStreams::Written written = streams.Write(loader);
        EXPECT_EQ(written.mResult, eMetaOp_Succeed);
        EXPECT_EQ(written.mFile.mBody, c.body);

        Loader back;
        const ObjectStreams::Read read = streams.ReadBack(back, written);
        EXPECT_EQ(read.mResult, eMetaOp_Succeed);
        EXPECT_EQ(read.mErrorFlags, 0u);
        EXPECT_EQ(read.mConsumed, c.body.size());
        EXPECT_EQ(NamesOf(back), std::vector<std::string>(c.names.begin(), c.names.end()));
    }
}

TEST(DependencyLoader, ReadingAnythingButOneDropsTheListItHeldAndReadsOneByte) {
    for (const char* marker : {"0", "x", "\x01"}) {
        SCOPED_TRACE(testing::PrintToString(marker));
        ObjectStreams streams;
        Loader loader;
        loader.SetNames(Names({"old.anm"}));
        const ObjectStreams::Read read = streams.ReadInto(loader, std::string(marker) + "rest");
        EXPECT_EQ(read.mResult, eMetaOp_Succeed);
        EXPECT_EQ(read.mConsumed, 1u);
        EXPECT_EQ(loader.GetNames(), nullptr);
    }
}

TEST(DependencyLoader, AMarkerOrTypeCutShortAnswersFailure) {
    const std::string listType = StoredList(GetMetaClassDescription<DCArray<String>>()->mHash, LE32(0));
    for (const std::string& body : {std::string(), listType.substr(0, 5)}) {
        SCOPED_TRACE(body.size());
        ObjectStreams streams;
        Loader loader;
        loader.SetNames(Names({"old.anm"}));
        const ObjectStreams::Read read = streams.ReadInto(loader, body);
        EXPECT_EQ(read.mResult, eMetaOp_Fail);
        EXPECT_EQ(read.mErrorFlags, kMetaStreamErrorFailed);
        EXPECT_EQ(loader.GetNames(), nullptr);
    }
}

TEST(DependencyLoader, AStoredTypeTheRegistryCannotMakeLeavesNoList) {
    ObjectStreams streams;
    Loader loader;
    loader.SetNames(Names({"old.anm"}));
    const ObjectStreams::Read read = streams.ReadInto(loader, StoredList(0x0123456789ABCDEFull, ""));
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_EQ(read.mConsumed, 13u);
    EXPECT_EQ(loader.GetNames(), nullptr);
}

TEST(DependencyLoader, AStoredTypeThatIsNoListOfNamesIsDeletedAndFails) {
    ConsoleRecorder console;
    ObjectStreams streams;
    Loader loader;
    loader.SetNames(Names({"old.anm"}));
    // A DCArray<int> the registry can make and read, but no list of names.
    const std::string ints = LE32(2) + LE32(7) + LE32(9);
    const ObjectStreams::Read read =
        streams.ReadInto(loader, StoredList(GetMetaClassDescription<DCArray<int>>()->mHash, ints), {}, "list.bin");
    EXPECT_EQ(read.mResult, eMetaOp_Fail);
    EXPECT_EQ(loader.GetNames(), nullptr);
    ASSERT_EQ(console.Lines().size(), 1u);
    EXPECT_EQ(
        console.Lines()[0],
        (ConsoleLine{0, "FileSystem",
                     "MetaStream: \"mem/list.bin\": a dependency list of type DCArray<int> is no list of names."}));
}

TEST(DependencyLoader, CopiesOwnTheirListsAndReleaseFreesTheList) {
    Loader original;
    original.SetNames(Names({"a.anm", "b.anm"}));

    Loader copy(original);
    ASSERT_NE(copy.GetNames(), nullptr);
    EXPECT_NE(copy.GetNames(), original.GetNames());
    EXPECT_EQ(NamesOf(copy), NamesOf(original));

    Loader assigned;
    assigned.SetNames(Names({"c.anm"}));
    assigned = original;
    EXPECT_NE(assigned.GetNames(), original.GetNames());
    EXPECT_EQ(NamesOf(assigned), NamesOf(original));
    Loader& same = assigned;
    assigned = same;
    EXPECT_EQ(NamesOf(assigned), NamesOf(original));

    // The registry's entries: a copy of its own, a destroy and a delete that free only theirs.
    MetaClassDescription* description = GetMetaClassDescription<Loader>();
    auto* made = static_cast<Loader*>(description->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetNames(), nullptr);
    description->Destroy(made);
    description->CopyConstruct(made, &original);
    EXPECT_NE(made->GetNames(), original.GetNames());
    EXPECT_EQ(Meta::PerformOperation(made, description, nullptr, eMetaOpReserved17, nullptr), eMetaOp_Succeed);
    EXPECT_EQ(made->GetNames(), nullptr);
    description->Delete(made);

    original.Clear();
    EXPECT_EQ(NamesOf(copy), (std::vector<std::string>{"a.anm", "b.anm"}));
}

using DependencyLoaderLoading = ChoreCacheTest;

TEST_F(DependencyLoaderLoading, ReadingAListLoadsEveryNamedResource) {
    AddDependentFile("x.tdep", {});
    AddDependentFile("y.tdep", {});
    Loader loader;
    const ObjectStreams::Read read = mStreams.ReadInto(loader, StoredDependencies({"x.tdep", "Y.TDEP"}));
    EXPECT_EQ(read.mResult, eMetaOp_Succeed);
    EXPECT_TRUE(IsLoaded("x.tdep"));
    EXPECT_TRUE(IsLoaded("y.tdep"));
    EXPECT_EQ(TestDependent::Reads(), (std::map<std::string, int>{{"x.tdep", 1}, {"y.tdep", 1}}));
}

TEST_F(DependencyLoaderLoading, NamesRepeatedInNestedLoadsAreLoadedOnce) {
    // a names b, itself and b again; b names a (still loading) and c; the top list names a and c.
    AddDependentFile("a.tdep", {"b.tdep", "a.tdep", "B.tdep"});
    AddDependentFile("b.tdep", {"a.tdep", "c.tdep"});
    AddDependentFile("c.tdep", {"a.tdep"});
    Loader loader;
    loader.SetNames(Names({"a.tdep", "c.tdep", "a.tdep"}));
    loader.LoadDependencies();
    EXPECT_EQ(TestDependent::Reads(), (std::map<std::string, int>{{"a.tdep", 1}, {"b.tdep", 1}, {"c.tdep", 1}}));
    for (const ConsoleLine& line : mConsole.Lines())
        EXPECT_EQ(line.text.find("Failed"), std::string::npos) << line;

    // Once done, nothing is left in progress: the same names load again after a flush.
    mpCache->FlushCache();
    TestDependent::Reads().clear();
    loader.LoadDependencies();
    EXPECT_EQ(TestDependent::Reads(), (std::map<std::string, int>{{"a.tdep", 1}, {"b.tdep", 1}, {"c.tdep", 1}}));
}

TEST_F(DependencyLoaderLoading, AMissingResourceDoesNotStopTheNamesAfterIt) {
    AddDependentFile("there.tdep", {});
    Loader loader;
    loader.SetNames(Names({"missing.tdep", "unknown.xyz", "there.tdep"}));
    loader.LoadDependencies();
    EXPECT_TRUE(IsLoaded("there.tdep"));
    EXPECT_FALSE(IsLoaded("missing.tdep"));
    bool failedLine = false;
    for (const ConsoleLine& line : mConsole.LinesOn("Cache"))
        failedLine |= line.text == "Failed to load: missing.tdep";
    EXPECT_TRUE(failedLine) << testing::PrintToString(mConsole.Lines());
}

} // namespace
