#pragma once

#include "DlgRunTestSupport.h"
#include "DlgTestSupport.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/data/DlgNode.h"
#include "dlg/runtime/DlgContext.h"
#include "dlg/runtime/DlgRunServices.h"
#include "dlg/runtime/DlgScriptCallbacks.h"
#include "meta/Function1.h"
#include "resources/ObjCacheMgr.h"
#include "script/ScriptObject.h"
#include "testsupport/ConsoleRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A dialog document built in the test, node by node, and one log of what a run does: node
// callbacks as "<letter>+" / "<letter>-" (each node gets a letter), dialog callbacks as
// "begin <id>" / "end <id>", other script texts as they are. Script texts the test names in
// mActions run C++ instead (a script node calling a dialog function).
class DlgGraphTest : public testing::Test {
public:
    void SetUp() override {
        RegisterDlgDataTypes();
        sCurrent = this;
        mpDlg = static_cast<Dlg*>(GetMetaClassDescription<Dlg>()->New());
        mhDlg = mCache.AddCachedObject<Dlg>("graph.dlog", mpDlg);
        GetDlgRunServices().mpExecuteScript = &Execute;
        GetDlgRunServices().mpRunScriptText = &RunText;
        DlgScriptCallbacks& callbacks = DlgScriptCallbacks::Get();
        callbacks.SetNodeBegin(DlgScriptCallbacks::kAllNodeTypes, "B");
        callbacks.SetNodeEnd(DlgScriptCallbacks::kAllNodeTypes, "E");
        callbacks.mDialogBegin.Add(new Function1<int>(+[](int id) { Log("begin " + std::to_string(id)); }));
        callbacks.mDialogEnd.Add(new Function1<int>(+[](int id) { Log("end " + std::to_string(id)); }));
    }
    void TearDown() override {
        DlgScriptCallbacks::Get().ClearAll();
        ResetDlgRunServices();
        sCurrent = nullptr;
    }

    // A node of kind N with the id, its next link, named by letter in the log.
    template <class N> N* Add(char letter, std::uint64_t id, std::uint64_t next = 0) {
        auto* node = new N();
        node->mDlgObjID = Id(id);
        if (next != 0)
            node->mNext.mDlgObjID = Id(next);
        mLetters[std::to_string(Id(id).mID.GetCRC())] = letter;
        EXPECT_TRUE(mpDlg->AddNode(node));
        return node;
    }

    Ptr<DlgContext> Root(int mode = DlgContext::eModeRun) {
        return Ptr<DlgContext>(new DlgContext(mhDlg, mode, &mGenerator, mpProps.get()));
    }

    static void Log(const std::string& entry) { sCurrent->mLog.push_back(entry); }
    std::vector<std::string> TakeLog() {
        std::vector<std::string> log;
        log.swap(mLog);
        return log;
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> texts;
        for (const ConsoleLine& line : mConsole.Lines())
            texts.push_back(line.text);
        return texts;
    }

    static DCArray<String> Execute(const String& text) {
        const std::string code(text.c_str(), text.size());
        const std::size_t idAt = code.find("dlg_id: ");
        if ((code.rfind("B(", 0) == 0 || code.rfind("E(", 0) == 0) && idAt != std::string::npos) {
            const std::string id = code.substr(idAt + 8, code.find('"', idAt) - idAt - 8);
            Log(std::string(1, sCurrent->mLetters[id]) + (code[0] == 'B' ? "+" : "-"));
        } else {
            RunText(text);
        }
        return DCArray<String>();
    }
    static Ptr<ScriptObject> RunText(const String& text) {
        const std::string code(text.c_str(), text.size());
        const auto action = sCurrent->mActions.find(code);
        if (action != sCurrent->mActions.end())
            action->second();
        else
            Log(code);
        return nullptr;
    }

    ConsoleRecorder mConsole;
    ObjCacheMgr mCache;
    Dlg* mpDlg = nullptr;
    Handle<Dlg> mhDlg;
    UID::Generator mGenerator;
    std::unique_ptr<PropertySet> mpProps{NewRuntimeProps()};
    std::map<std::string, char> mLetters;
    std::map<std::string, std::function<void()>> mActions;
    std::vector<std::string> mLog;
    static inline DlgGraphTest* sCurrent = nullptr;
};
