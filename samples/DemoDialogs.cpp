// The two dialogs. The lamp's conversation is a Dialog 2.0 document: a greeting exchange of three
// lines, a choice of two waiting on the player, each answered by an exchange of two; the first
// also runs a script node that switches the lamp on. The exchanges have no chore of their own:
// each plays the chore the engine generates, its lines in turn. The chair's is a classic dialog: its start branch
// greets on entering, then offers two items, each of which ends the dialog.
#include "DemoFiles.h"
#include "DemoLines.h"

#include "animation/Animation.h"
#include "core/Symbol.h"
#include "dialog/DialogResource.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgConditionInput.h"
#include "dlg/data/DlgFolderChild.h"
#include "dlg/data/DlgNodeChoices.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeScript.h"
#include "dlg/data/DlgNodeStart.h"
#include "dlg/data/DlgNodeWait.h"
#include "language/LanguageNames.h"
#include "media/SoundData.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ConsoleRecorder.h"
#include "testsupport/ObjectStreams.h"

#include <string>

namespace {

const DemoLine& Line(std::int32_t id) {
    for (const DemoLine& line : kDemoLines) {
        if (line.mID == id)
            return line;
    }
    return kDemoLines[0];
}

std::string Stem(std::int32_t id) {
    return "demo_line_" + std::to_string(id);
}

DlgObjID Id(const char* name) {
    return DlgObjID(Symbol(name));
}

DlgNode* Link(DlgNode* node, const char* name, const char* prev, const char* next, bool first) {
    node->mDlgObjID = Id(name);
    node->mName = Symbol(name);
    node->mPrev.mDlgObjID = prev != nullptr ? Id(prev) : DlgObjID::kNullID;
    node->mNext.mDlgObjID = next != nullptr ? Id(next) : DlgObjID::kNullID;
    if (first)
        node->mFlags.Set(DlgNode::eFirstInChain);
    node->Initialize();
    return node;
}

// A line of the document's own database, stored for English, with its voice and, for the
// character, its lip sync; it lasts as long as its voice.
void Record(Dlg& dlg, std::int32_t lineID) {
    const DemoLine& line = Line(lineID);
    LanguageRes& res = dlg.mLangDB.mLanguageResources[static_cast<std::uint32_t>(lineID)];
    res.mID = static_cast<std::uint32_t>(lineID);
    LocalizeInfo english;
    english.SetLanguage(static_cast<std::uint8_t>(LanguageNameToNumber(String("english"))));
    LanguageResLocal* local = res.GetOrAddLocal(english, true);
    local->mPrefix = line.mpSpeaker;
    local->mText = line.mpText;
    res.mFlags.Set(LanguageRes::eIsVoiced);
    res.mhVoiceData = Handle<SoundData>(String((Stem(lineID) + ".vox").c_str()));
    // Only the character has a jaw to move; the others' lines play no animation.
    if (std::string(line.mpSpeaker) == "Hero")
        res.mhAnimation = Handle<Animation>(String((Stem(lineID) + ".anm").c_str()));
    else
        res.mFlags.Set(LanguageRes::eNoAnim);
    res.mLengthOverride = DemoLineLength(line);
}

DlgNodeExchange* Exchange(Dlg& dlg, std::initializer_list<std::int32_t> lines) {
    auto* node = new DlgNodeExchange();
    for (std::int32_t lineID : lines) {
        Record(dlg, lineID);
        DlgLine* line = node->GetLineCollection().AddLine();
        line->mLangResProxy.mID = static_cast<std::uint32_t>(lineID);
        DlgNodeExchange::Entry* entry = node->mEntries.AddNewElement();
        entry->mID = line->miUniqueID;
        entry->mType = DlgNodeExchange::Entry::eLine;
    }
    return node;
}

DlgChoice* Choice(const char* name, const char* chain) {
    auto* c = new DlgChoice();
    c->mDlgObjID = Id(name);
    c->mName = Symbol(name);
    c->mLink.mDlgObjID = chain != nullptr ? Id(chain) : DlgObjID::kNullID;
    c->AddCondition(new DlgConditionInput());
    return c;
}

// A folder of the chains whose start nodes are named.
void AddFolder(Dlg& dlg, const char* name, std::initializer_list<const char*> starts) {
    auto* folder = new DlgFolder();
    folder->mDlgObjID = Id(name);
    folder->mName = Symbol(name);
    for (const char* start : starts) {
        auto* head = new DlgFolderChild();
        head->mDlgObjID = Id((std::string(start) + " chain").c_str());
        head->mLink.mDlgObjID = Id(start);
        folder->AddChild(head);
    }
    dlg.AddFolder(folder);
}

std::string LampDialogBytes() {
    ObjCacheMgr cache; // voices and animations are named through a cache
    const std::string bytes = StoredFileBytes<Dlg>([&](Dlg& dlg) {
        dlg.mName = "demo_lamp.dlog";
        AddFolder(dlg, "main", {"start"});
        dlg.AddNode(Link(new DlgNodeStart(), "start", "start chain", "greeting", true));
        dlg.AddNode(Link(Exchange(dlg, {5101, 5102, 5107}), "greeting", "start", "choices", false));
        auto* choices = static_cast<DlgNodeChoices*>(Link(new DlgNodeChoices(), "choices", "greeting", "wait", false));
        choices->mChoices.AddChild(Choice("switch on", "lamp on"));
        choices->mChoices.AddChild(Choice("leave", "bye"));
        dlg.AddNode(choices);
        auto* wait = static_cast<DlgNodeWait*>(Link(new DlgNodeWait(), "wait", "choices", nullptr, false));
        wait->AddCondition(new DlgConditionInput());
        dlg.AddNode(wait);
        // First choice: the exchange, then the script that lights the lamp, then the end.
        dlg.AddNode(Link(Exchange(dlg, {5103, 5104}), "lamp on", "switch on", "light", true));
        auto* light = static_cast<DlgNodeScript*>(Link(new DlgNodeScript(), "light", "lamp on", "exit", false));
        light->mScriptText = "DemoLampLit()";
        light->mbBlocking = false;
        dlg.AddNode(light);
        dlg.AddNode(Link(new DlgNodeExit(), "exit", "light", nullptr, false));
        // Second choice: a goodbye.
        dlg.AddNode(Link(Exchange(dlg, {5105, 5106}), "bye", "leave", "bye exit", true));
        dlg.AddNode(Link(new DlgNodeExit(), "bye exit", "bye", nullptr, false));
        dlg.RebuildTables();
    });
    return CheckedReadBack<Dlg>(bytes, [](Dlg& back) {
        return back.mNodes.GetSize() == 9 && back.FindChainFirstNode(Id("lamp on")) == back.FindNode(Id("start")) &&
               back.mLangDB.mLanguageResources.size() == 7;
    });
}

// What the character says about things in the Dialog 2.0 game: one chain per thing, started by
// name, each a start, one exchange and an exit.
std::string RemarksDialogBytes() {
    ObjCacheMgr cache; // voices and animations are named through a cache
    const struct {
        const char* mpStart;
        std::int32_t mLine;
    } remarks[] = {{"crate", 5201}, {"screen", 5202}, {"painting", 5203}, {"chair", 5204}};
    const std::string bytes = StoredFileBytes<Dlg>([&](Dlg& dlg) {
        dlg.mName = "demo_remarks.dlog";
        AddFolder(dlg, "remarks", {"crate", "screen", "painting", "chair"});
        for (const auto& remark : remarks) {
            const std::string start = remark.mpStart;
            const std::string say = start + " line";
            const std::string end = start + " end";
            dlg.AddNode(Link(new DlgNodeStart(), start.c_str(), (start + " chain").c_str(), say.c_str(), true));
            dlg.AddNode(Link(Exchange(dlg, {remark.mLine}), say.c_str(), start.c_str(), end.c_str(), false));
            dlg.AddNode(Link(new DlgNodeExit(), end.c_str(), say.c_str(), nullptr, false));
        }
        dlg.RebuildTables();
    });
    return CheckedReadBack<Dlg>(
        bytes, [](Dlg& back) { return back.mNodes.GetSize() == 12 && back.mLangDB.mLanguageResources.size() == 4; });
}

// The chair's dialog "chair_talk": entering its start branch plays the greeting; its two items
// are the player's choices, each an exchange of two lines that ends the dialog.
std::string ChairDialogBytes() {
    ConsoleRecorder quiet; // texts are looked up in a game language database, which is not set here
    const std::string bytes = StoredFileBytes<DialogResource>([](DialogResource& resource) {
        DialogDialog* dialog = nullptr;
        resource.NewDialog(String("chair_talk"), &dialog);
        DialogBranch* start = dialog->GetBranch(0).Get();
        const auto addItem = [&resource](DArray<int>& list, const char* name, std::int32_t first, std::int32_t second,
                                         bool exits) {
            DialogItem* item = nullptr;
            list.Add(resource.NewItem(&item));
            item->mName = name;
            item->mDispTextProxy.mLangID = first;
            // Exit code 2: the item ends the dialog.
            item->mExitTrigger = exits ? 2 : 0;
            DialogExchange* exchange = nullptr;
            item->mExchanges.Add(resource.NewExchange(&exchange));
            for (std::int32_t id : {first, second}) {
                DialogLine* line = nullptr;
                exchange->mElems.Add({resource.NewLine(&line), DialogExchange::ExchangeElem::eLine});
                line->mLangResProxy.mLangID = id;
            }
        };
        addItem(start->mEnterItems, "greet", 1, 2, false);
        addItem(start->mItems, "hall", 3, 4, true);
        addItem(start->mItems, "later", 5, 6, true);
    });
    return CheckedReadBack<DialogResource>(bytes, [](DialogResource& back) {
        return back.FindDialogByName(String("chair_talk")) != nullptr && back.mResItems.size() == 3;
    });
}

} // namespace

void AddDialogFiles(DemoFiles& files) {
    files.emplace_back("demo_lamp.dlog", LampDialogBytes());
    files.emplace_back("demo_remarks.dlog", RemarksDialogBytes());
    files.emplace_back("demo_chair.dlg", ChairDialogBytes());
}
