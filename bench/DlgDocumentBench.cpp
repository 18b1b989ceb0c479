// Dialog documents: reading one whose nodes and children are typed records found by their type
// hashes, copying one (every node and child copied through its own type), and the cached kind
// lookup by type id. Argument: the number of choices nodes, each with three choices.
// Lookups and walks over one chain of N exit nodes: a node by id through the document's table
// (its peer: a scan of the node array), the walk back to the chain's first node from its last,
// and the downstream visit from its first.
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgClassRegistry.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/data/DlgFolderChild.h"
#include "dlg/data/DlgNodeExit.h"
#include "resources/ObjCacheMgr.h"
#include "testsupport/ObjectStreams.h"

#include <benchmark/benchmark.h>

namespace {

void FillDocument(Dlg& dlg, int nodes) {
    dlg.mName = "bench.dlog";
    auto* folder = new DlgFolder();
    for (int i = 0; i < nodes; ++i) {
        auto* node = new DlgNodeChoices();
        node->mDlgObjID = DlgObjID(Symbol::FromCRC(static_cast<std::uint64_t>(i) + 1));
        for (int c = 0; c < 3; ++c)
            node->mChoices.AddChild(new DlgChoice());
        dlg.mNodes.AppendElement(node);
        auto* head = new DlgFolderChild();
        head->mLink.mDlgObjID = node->mDlgObjID;
        folder->AddChild(head);
    }
    dlg.mFolders.AppendElement(folder);
}

void BM_ReadDocument(benchmark::State& state) {
    RegisterDlgDataTypes();
    ObjCacheMgr cache;
    ObjectStreams streams;
    Dlg stored;
    FillDocument(stored, static_cast<int>(state.range(0)));
    const ObjectStreams::Written written = streams.Write(stored);
    for (auto _ : state) {
        Dlg read;
        benchmark::DoNotOptimize(streams.ReadBack(read, written).mResult);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CopyDocument(benchmark::State& state) {
    Dlg stored;
    FillDocument(stored, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Dlg copy(stored);
        benchmark::DoNotOptimize(copy.mNodes.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FindNodeClassInfoByType(benchmark::State& state) {
    FillDlgClassRegistries();
    int type = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindNodeClassInfoByType(type).Get());
        type = type % 16 + 1;
    }
    EmptyDlgClassRegistries();
}

DlgObjID ChainID(int i) {
    return DlgObjID(Symbol::FromCRC(static_cast<std::uint64_t>(i) + 1000));
}

// Folder child 0 heads a chain of exits 1..n.
void FillChain(Dlg& dlg, int n) {
    auto* folder = new DlgFolder();
    auto* head = new DlgFolderChild();
    head->mDlgObjID = ChainID(0);
    head->mLink.mDlgObjID = ChainID(1);
    folder->AddChild(head);
    dlg.AddFolder(folder);
    for (int i = 1; i <= n; ++i) {
        auto* node = new DlgNodeExit();
        node->mDlgObjID = ChainID(i);
        node->mPrev.mDlgObjID = ChainID(i - 1);
        if (i < n)
            node->mNext.mDlgObjID = ChainID(i + 1);
        if (i == 1)
            node->mFlags.Set(DlgNode::eFirstInChain);
        dlg.AddNode(node);
    }
    dlg.RebuildTables();
}

// Looks up the chain's nodes in a scattered order with find(dlg, id).
template <class Find> void RunLookups(benchmark::State& state, Find find) {
    Dlg dlg;
    const int n = static_cast<int>(state.range(0));
    FillChain(dlg, n);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(find(dlg, ChainID(i + 1)));
        i = (i + 7919) % n;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FindNodeByTable(benchmark::State& state) {
    RunLookups(state, [](const Dlg& dlg, const DlgObjID& id) { return dlg.FindNode(id); });
}

void BM_FindNodeByScan(benchmark::State& state) {
    RunLookups(state, [](const Dlg& dlg, const DlgObjID& id) {
        for (const Ptr<DlgNode>& node : dlg.mNodes) {
            if (node->mDlgObjID == id)
                return node.Get();
        }
        return static_cast<DlgNode*>(nullptr);
    });
}

void BM_FindChainFirstNode(benchmark::State& state) {
    Dlg dlg;
    const int n = static_cast<int>(state.range(0));
    FillChain(dlg, n);
    for (auto _ : state)
        benchmark::DoNotOptimize(dlg.FindChainFirstNode(ChainID(n)));
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_VisitDownstream(benchmark::State& state) {
    Dlg dlg;
    const int n = static_cast<int>(state.range(0));
    FillChain(dlg, n);
    for (auto _ : state) {
        int visited = 0;
        dlg.VisitDownstream(ChainID(1), [&](const DlgObjID&) { ++visited; });
        benchmark::DoNotOptimize(visited);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_FindNodeByTable)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FindNodeByScan)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FindChainFirstNode)->Arg(1000)->Arg(10000);
BENCHMARK(BM_VisitDownstream)->Arg(1000)->Arg(10000);
BENCHMARK(BM_ReadDocument)->Arg(10)->Arg(200)->Arg(2000);
BENCHMARK(BM_CopyDocument)->Arg(10)->Arg(200);
BENCHMARK(BM_FindNodeClassInfoByType);
