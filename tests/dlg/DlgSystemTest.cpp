// The Dialog 2.0 switch, the node-type names of the script functions and the display-text
// clean-up.
#include "dlg/data/DlgSystem.h"

#include "dlg/data/DlgNodeScript.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"
#include "resources/HandleObjectInfo.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/MemoryDirectory.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A data folder in memory that holds "dialog_system_info.prop" when given its bytes.
struct DlgInfoFolder {
    explicit DlgInfoFolder(const std::optional<std::string>& infoBytes) {
        mFileSystem.AddDirectory(&mData, true);
        if (infoBytes)
            mData.AddFile("dialog_system_info.prop", *infoBytes);
    }
    ~DlgInfoFolder() {
        mpCache.reset();
        HandleObjectInfo::DeleteDeadRecords();
        ResetDialogSystemVersion();
    }

    FileSysBase mFileSystem;
    MemoryDirectory mData{"/data/"};
    std::unique_ptr<ObjCacheMgr> mpCache = std::make_unique<ObjCacheMgr>();
};

std::string InfoWithVersion(int version) {
    return StoredFileBytes<PropertySet>(
        [version](PropertySet& set) { set.SetKeyValue<int>(Symbol("Dialog System Version"), version, true); });
}

} // namespace

TEST(DlgSystemVersion, TheFirstQueryReadsTheInfoFileAndKeepsWhatItSays) {
    struct Case {
        const char* name;
        std::optional<std::string> file;
        bool enabled;
        int version;
    };
    const Case cases[] = {
        {"no info file: the classic system", std::nullopt, false, 1},
        {"version 2: Dialog 2.0", InfoWithVersion(2), true, 2},
        {"version 3 is kept but is not Dialog 2.0", InfoWithVersion(3), false, 3},
        {"a set without the key",
         StoredFileBytes<PropertySet>([](PropertySet& set) { set.SetKeyValue<int>(Symbol("Other"), 2, true); }), false,
         1},
        {"a file that is not a property set", std::string("not a meta stream"), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRecorder console;
        DlgInfoFolder folder(c.file);
        ResetDialogSystemVersion();
        EXPECT_EQ(GetDialogSystemVersion(), eDlgSystemUnread);
        EXPECT_EQ(IsDlg20SystemEnabled(), c.enabled);
        EXPECT_EQ(GetDialogSystemVersion(), c.version);
        // Read once: a later change of the file is not seen until the version is reset.
        folder.mData.AddFile("dialog_system_info.prop", InfoWithVersion(c.enabled ? 1 : 2));
        EXPECT_EQ(IsDlg20SystemEnabled(), c.enabled);
    }
}

TEST(DlgSystemVersion, SwitchingOnWritesOnceAndSwitchingOffIsRefusedEachTime) {
    ConsoleRecorder console;
    DlgInfoFolder folder(std::nullopt);
    ResetDialogSystemVersion();
    SetDlg20SystemEnabled(false);
    EXPECT_EQ(GetDialogSystemVersion(), eDlgSystemUnread) << "switching off before on reads nothing";
    EXPECT_FALSE(IsDlg20SystemEnabled());
    SetDlg20SystemEnabled(true);
    SetDlg20SystemEnabled(true);
    EXPECT_TRUE(IsDlg20SystemEnabled());
    SetDlg20SystemEnabled(false);
    SetDlg20SystemEnabled(false);
    EXPECT_TRUE(IsDlg20SystemEnabled());
    EXPECT_EQ(console.LinesOn("Dlg System"),
              (std::vector<ConsoleLine>{{0, "Dlg System", "Dialog 2.0 Enabled"},
                                        {0, "Dlg System", "Can't disable Dialog 2.0 once enabled"},
                                        {0, "Dlg System", "Can't disable Dialog 2.0 once enabled"}}));
}

TEST(DlgSystemVersion, SwitchingOnSetsTwoWithoutReadingTheFile) {
    ConsoleRecorder console;
    DlgInfoFolder folder(InfoWithVersion(3));
    ResetDialogSystemVersion();
    SetDlg20SystemEnabled(true);
    EXPECT_EQ(GetDialogSystemVersion(), eDlgSystem20);
    ResetDialogSystemVersion();
    EXPECT_FALSE(IsDlg20SystemEnabled()) << "the next start reads the file again";
    EXPECT_EQ(GetDialogSystemVersion(), 3);
    SetDlg20SystemEnabled(true);
    EXPECT_TRUE(IsDlg20SystemEnabled());
}

TEST(DlgSystem, NewScriptNodesTakeTheBlockingDefaultAsItStands) {
    EXPECT_FALSE(GetScriptNodeBlockingDefault());
    SetScriptNodeBlockingDefault(true);
    DlgNodeScript blocking;
    SetScriptNodeBlockingDefault(false);
    DlgNodeScript plain;
    EXPECT_TRUE(blocking.mbBlocking);
    EXPECT_FALSE(plain.mbBlocking);
    EXPECT_TRUE(DlgNodeScript(blocking).mbBlocking) << "a copy keeps its source's flag";
}

TEST(DlgSystem, NodeTypeNamesGiveTheirIdsAndEverythingElseNoType) {
    struct Case {
        const char* name;
        bool exact;
        int type;
    };
    const Case cases[] = {
        {"Sequence", true, 18}, {"Sequence", false, 10}, {"sequence", true, 10},
        {"notes", false, 18},   {"choices", true, 1},    {"CONDITIONAL", false, 2},
        {"chore", true, 3},     {"exchange", true, 4},   {"exit", true, 5},
        {"idle", true, 6},      {"jump", true, 7},       {"logic", true, 8},
        {"script", true, 9},    {"start", true, 11},     {"text", true, 12},
        {"wait", true, 13},     {"Parallel", false, 16}, {"cancel choices", false, 18},
        {"", false, 18},        {"all", false, 18},      {"sequence ", false, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.exact ? " exact" : " any case"));
        EXPECT_EQ(DlgNodeTypeFromName(String(c.name), c.exact), c.type);
    }
}

TEST(DlgSystem, TheNodeCallbackNamesAddAllAsEveryType) {
    struct Case {
        const char* name;
        int type;
    };
    const Case cases[] = {{"all", 19}, {"ALL", 19}, {"All", 19}, {"Exit", 5}, {"alls", 18}, {"", 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DlgCallbackNodeTypeFromName(String(c.name)), c.type);
    }
}

TEST(DlgSystem, CleanDisplayTextDropsBracketedSpansAndTheBlanksTheyLeave) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Hello [laughs] there", "Hello there"},
        {"Stop. [pause] Go", "Stop.  Go"}, // two blanks stay after a sentence's end
        {"Stop.   [pause]   Go", "Stop.  Go"},
        {"[sigh] Fine.", "Fine."},
        {"Fine. [sigh]", "Fine."},
        {"Well {happy}[smile]  yes", "Well yes"}, // square spans go first, then braces
        {"x [a] y [b] z", "x y z"},
        {"a] b [c", "a] b [c"}, // a closing marker before the opening one ends it
        {"[only]", ""},
        {"  \t text \r\n", "text"},
        {"no[inner]space", "nospace"},
        {"open [ without end", "open [ without end"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        String text(c.in);
        CleanDisplayText(text);
        EXPECT_EQ(std::string(text), c.out);
    }
}
