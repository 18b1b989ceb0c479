// Dialog documents: reading one whose nodes and children are typed records found by their type
// hashes, copying one (every node and child copied through its own type), and the cached kind
// lookup by type id. Argument: the number of choices nodes, each with three choices.
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgChoice.h"
#include "dlg/data/DlgClassRegistry.h"
#include "dlg/data/DlgDataHooks.h"
#include "dlg/data/DlgFolderChild.h"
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

} // namespace

BENCHMARK(BM_ReadDocument)->Arg(10)->Arg(200);
BENCHMARK(BM_CopyDocument)->Arg(10)->Arg(200);
BENCHMARK(BM_FindNodeClassInfoByType);
