#pragma once

#include "DlgGraphSupport.h"
#include "dlg/data/DlgNodeNotes.h"
#include "dlg/data/DlgNodeText.h"
#include "dlg/runtime/DlgExecutor.h"
#include "dlg/runtime/DlgInstance.h"
#include "dlg/runtime/DlgNodeInstance.h"
#include "dlg/runtime/DlgRunServices.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// A node of kind Base that holds its dialog for a set number of frames: it yields on its first
// mFrames updates and is done on the next one.
template <class Base> class TickingNode : public Base {
public:
    class Instance : public DlgNodeInstance {
    public:
        using DlgNodeInstance::DlgNodeInstance;
        int Update() override {
            if (!RunPrologue(true))
                return eStopped;
            const auto* node = static_cast<const TickingNode*>(GetNode());
            mRunState = node != nullptr && mUpdates++ < node->mFrames ? eRunning : eDone;
            return mRunState;
        }
        void Accept(const Ptr<DlgContextVisitor>& visitor) override {
            if (visitor)
                visitor->VisitNodeInstance(Ptr<DlgNodeInstance>(this));
        }
        void OnStop() override { ++sStops; }
        int mUpdates = 0;
        // Tick instances stopped, all told.
        static inline int sStops = 0;
    };

    Ptr<DlgNodeInstance> CreateInstance(const Ptr<DlgContext>& parent, const Handle<Dlg>& dlg) override {
        return MakeDlgNodeInstance<Instance>(parent, dlg, this);
    }
    int mFrames = 0;
};
using TickNode = TickingNode<DlgNodeNotes>;

// A dialog whose container node's children each lead to a chain of their own. Visibility scripts
// are texts "return <word>\n": the words in mHidden answer false, every other passes; each one
// run is logged as "?<word>".
class DlgContainerTest : public DlgGraphTest {
public:
    void SetUp() override {
        DlgGraphTest::SetUp();
        GetDlgRunServices().mpExecuteScript = &ExecuteWithHidden;
        sContainer = this;
    }
    void TearDown() override {
        sContainer = nullptr;
        DlgGraphTest::TearDown();
    }

    // A child of kind C with the id, heading the chain that starts at node link.
    template <class C> static C* NewChild(std::uint64_t id, std::uint64_t link) {
        auto* child = new C();
        child->mDlgObjID = Id(id);
        if (link != 0)
            child->mLink.mDlgObjID = Id(link);
        return child;
    }
    // The child's visibility script: hidden while word is in mHidden.
    static void ShowUnless(DlgChild* child, const std::string& word) { child->mVisCond.mScriptVisCond = word.c_str(); }

    // One run from the node, in a fresh root of the one instance properties, until it ends (at
    // most frames passes): the letters of the nodes it began, in order.
    std::string Run(std::uint64_t from, int frames = 10) {
        mpDlg->RebuildTables();
        DlgExecutor executor;
        executor.RunDlg(Root(), Id(from), false);
        for (int i = 0; i < frames && executor.GetInstanceCount() > 0; ++i)
            executor.Update();
        std::string begun;
        mLastLog = TakeLog();
        for (const std::string& entry : mLastLog) {
            if (entry.size() == 2 && entry[1] == '+')
                begun += entry[0];
        }
        return begun;
    }

    // How often the last Run logged entry.
    int Logged(const std::string& entry) const {
        int count = 0;
        for (const std::string& each : mLastLog)
            count += each == entry ? 1 : 0;
        return count;
    }

    std::set<std::string> mHidden;
    std::vector<std::string> mLastLog;

private:
    static DCArray<String> ExecuteWithHidden(const String& text) {
        const std::string code(text.c_str(), text.size());
        if (code.rfind("return ", 0) != 0)
            return Execute(text);
        std::string word = code.substr(7);
        while (!word.empty() && (word.back() == '\n' || word.back() == ' '))
            word.pop_back();
        Log("?" + word);
        DCArray<String> results;
        if (sContainer->mHidden.count(word) != 0)
            results.AppendElement(String("false"));
        return results;
    }
    static inline DlgContainerTest* sContainer = nullptr;
};
