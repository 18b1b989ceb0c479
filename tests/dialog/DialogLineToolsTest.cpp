// The authoring tools of a line: the check of its stage directions and its export row.
#include "dialog/DialogHooks.h"
#include "dialog/DialogResource.h"
#include "language/LanguageDatabase.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kHeader = "The following acting commands failed to parse:\n" + std::string(53, '-') + "\n";

class DialogLineToolsTest : public ObjectCacheTest {
protected:
    DialogLineToolsTest() {
        RegisterDialogTypes();
        mData.AddFile("english.langdb", StoredFileBytes<LanguageDatabase>([](LanguageDatabase& database) {
                          const std::pair<int, const char*> texts[] = {
                              {1234, "Hi [grin] there {s 2} {look at cam} {act} {stop} end"},
                              {1235, "Go {s 2} {Pause 2} now"},
                              {1236, "Plain words"},
                              {1237, "Hey {s 2}, {look at cam}"},
                          };
                          for (const auto& [id, text] : texts) {
                              LanguageResource& record = database.mLanguageResources[id];
                              record.SetId(id);
                              record.SetPrefix(String("BOB"));
                              record.SetText(String(text));
                          }
                      }));
        SetGameLanguageDatabase(String("english.langdb"));
        mResource.mName = "talk.dlg";
        mConsole.Clear();
    }
    ~DialogLineToolsTest() override { ReleaseGameLanguageDatabase(); }

    DialogLine* Line(int record) {
        DialogLine* line = nullptr;
        mResource.NewLine(&line);
        line->mLangResProxy.mLangID = record;
        return line;
    }

    DialogResource mResource;
};

TEST_F(DialogLineToolsTest, ReportsEachStageDirectionThatDoesNotParse) {
    struct CheckCase {
        int mRecord;
        bool mbParses;
        std::string mReport;
    };
    const CheckCase cases[] = {
        {1234, false, kHeader + "- act\n"},
        {1237, true, ""},
        {1235, false, kHeader + "- Pause 2\n"},
        {1236, true, ""},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.mRecord);
        String report("stale");
        EXPECT_EQ(Line(c.mRecord)->CheckActingCommands(report), c.mbParses);
        EXPECT_EQ(std::string(report.c_str()), c.mReport);
    }
}

TEST_F(DialogLineToolsTest, BuildsTheExportRowWithTheColumnsTheOptionsAskFor) {
    DialogLineExportOptions looking;
    looking.bRemoveRemarks = true;
    looking.bListRemarks = true;
    looking.bRemoveLooking = true;
    looking.bListLooking = true;
    looking.bCheckVoice = true;
    DialogLineExportOptions acting;
    acting.bRemoveActing = true;
    acting.bListActing = true;
    acting.bRemoveLooking = true;
    DialogLineExportOptions knownOnly;
    knownOnly.bOnlyKnownActors = true;
    struct RowCase {
        const char* mpName;
        const DialogLineExportOptions* mpOptions;
        int mNumber;
        std::string mRow;
    };
    const RowCase cases[] = {
        {"no options", nullptr, 42,
         "1234\ttalk.dlg\tBOB\tHi [grin] there {s 2} {look at cam} {act} {stop} end\t000042\tfalse"},
        {"remarks and looking", &looking, 10,
         "1234\ttalk.dlg\tBOB\tHi  there {s 2}  {act} {stop} end\t000010\tfalse\t[grin]\t{look at cam}\t"},
        {"acting with stops", &acting, 1234567,
         "1234\ttalk.dlg\tBOB\tHi [grin] there {s 2}    end\t1234567\tfalse\t{act}"},
        {"only known actors", &knownOnly, 10, ""},
    };
    DialogLine* line = Line(1234);
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.mpName);
        String row("stale");
        line->BuildExportRow(row, c.mNumber, 6, c.mpOptions);
        EXPECT_EQ(std::string(row.c_str()), c.mRow);
    }
}

TEST_F(DialogLineToolsTest, MarksAVoiceThatExistsAsAWaveFile) {
    mData.AddFile("1234.wav", "RIFF");
    DialogLineExportOptions voice;
    voice.bCheckVoice = true;
    String row;
    Line(1234)->BuildExportRow(row, 10, 6, &voice);
    EXPECT_EQ(std::string(row.c_str()),
              "1234\ttalk.dlg\tBOB\tHi [grin] there {s 2} {look at cam} {act} {stop} end\t000010\tfalse\tEXISTS");
}

} // namespace
