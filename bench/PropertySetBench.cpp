// Writing a property set of many keys (ints, floats and bools mixed, as a scene's agents hold
// them) to a meta stream, beside the same stream taking the same keys and values straight: the
// set's share of the write is its walk of the keys into type groups.
#include "BenchRatio.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "propertyset/PropertySetHooks.h"
#include "testsupport/MemoryFileSystem.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<Symbol> Keys(int count) {
    std::vector<Symbol> keys;
    for (int i = 0; i < count; ++i)
        keys.emplace_back(("agent_key_" + std::to_string(i)).c_str());
    return keys;
}

void FillSet(PropertySet& set, const std::vector<Symbol>& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
        switch (i % 3) {
        case 0:
            set.SetKeyValue<int>(keys[i], static_cast<int>(i), true);
            break;
        case 1:
            set.SetKeyValue<float>(keys[i], static_cast<float>(i) * 0.5f, true);
            break;
        default:
            set.SetKeyValue<bool>(keys[i], i % 2 == 0, true);
        }
    }
}

void BM_PropertySetWrite(benchmark::State& state) {
    GetMetaClassDescription<PropertySet>();
    InstallPropertySetHooks();
    MemoryFileSystem files;
    const std::vector<Symbol> keys = Keys(static_cast<int>(state.range(0)));
    PropertySet set;
    FillSet(set, keys);
    for (auto _ : state) {
        MetaStream stream;
        stream.Open("mem/set.prop", MetaStream::eModeWrite);
        Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream);
        if (!stream.Close())
            state.SkipWithError("the set was not written");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_PropertySetWrite)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The peer: the stream writing each key's symbol and value, three runs of the keys as the three
// groups, with no set around them.
void BM_StreamWriteKeys(benchmark::State& state) {
    MemoryFileSystem files;
    const std::vector<Symbol> keys = Keys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MetaStream stream;
        stream.Open("mem/keys.bin", MetaStream::eModeWrite);
        for (std::size_t group = 0; group < 3; ++group) {
            for (std::size_t i = group; i < keys.size(); i += 3) {
                std::uint64_t crc = keys[i].GetCRC();
                std::uint32_t debugLength = 0;
                stream.Serialize(crc);
                stream.Serialize(debugLength);
                if (group == 2) {
                    std::uint8_t flag = i % 2 == 0;
                    stream.Serialize(flag);
                } else {
                    std::uint32_t value = static_cast<std::uint32_t>(i);
                    stream.Serialize(value);
                }
            }
        }
        if (!stream.Close())
            state.SkipWithError("the keys were not written");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StreamWriteKeys)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_PropertySetWrite/1000", "BM_StreamWriteKeys/1000"},
                                 {"BM_PropertySetWrite/100000", "BM_StreamWriteKeys/100000"}});
}
