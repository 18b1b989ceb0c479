// The authoring tools of a line: the check of its stage directions and its export row.
#include "dialog/DialogHooks.h"
#include "dialog/DialogResource.h"
#include "language/LanguageDatabase.h"
#include "testsupport/ObjectCacheTest.h"
#include "testsupport/ObjectStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST_F(DialogLineToolsTest, ExportsLinesInVisitingOrderNumberedByTensFromTenEachTime) {
    DialogDialog* dialog = nullptr;
    mResource.NewDialog(String("talk"), &dialog);
    const Ptr<DialogBranch> branch = dialog->GetBranch(0);
    const auto addLines = [](const Ptr<DialogItem>& item, std::initializer_list<int> records) {
        const Ptr<DialogExchange> exchange = item->AddNewExchange();
        for (int record : records)
            exchange->AddLine()->mLangResProxy.mLangID = record;
    };
    addLines(branch->AddNewItem(), {1236, 1235});
    addLines(branch->AddNewEnterItem(), {1234});
    DialogItem* solo = nullptr;
    mResource.NewSoloItem(String("aside"), &solo);
    addLines(Ptr<DialogItem>(solo), {1237});

    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        DCArray<String> rows;
        mResource.ExportLineTexts(rows, nullptr);
        std::vector<std::string> leads;
        for (const String& row : rows) {
            const std::string text = row.c_str();
            const std::size_t numberEnd = text.rfind('\t');
            const std::size_t numberStart = text.rfind('\t', numberEnd - 1) + 1;
            leads.push_back(text.substr(0, 4) + " " + text.substr(numberStart, numberEnd - numberStart));
        }
        EXPECT_EQ(leads, (std::vector<std::string>{"1234 000010", "1236 000020", "1235 000030", "1237 000040"}));
    }
    // Rows left empty are skipped.
    DialogLineExportOptions knownOnly;
    knownOnly.bOnlyKnownActors = true;
    DCArray<String> none;
    mResource.ExportLineTexts(none, &knownOnly);
    EXPECT_EQ(none.GetSize(), 0);
}

} // namespace
