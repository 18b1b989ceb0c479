// Writing and reading a 10 MB meta stream in the block form (every eighth 256-byte block
// enciphered, the others inverted) through a memory file system, beside memcpy of the same
// size. The argument is the size of each WriteData / ReadData call: 4 is how serialisers
// move numbers, 65536 shows the transform alone. Then a DCArray<int> of 4M elements written
// to a stream file and read back by its operation eMetaOpSerialize, beside memcpy of its 16 MB; argument 1
// gives the stream a job manager with a worker per processor, as the engine does, 0 none.
// Written files stay in the memory file system as the pages the stream wrote them into: a disk
// takes a file in the one copy of the stream's writes too, where copying them once more into a
// string cost the writes as much as the stream's whole Close.
#include "BenchRatio.h"
#include "containers/ContainersHooks.h"
#include "containers/DCArray.h"
#include "core/JobManager_Async.h"
#include "core/String.h"
#include "files/FileInterface.h"
#include "files/FileMemory.h"
#include "meta/MetaHooks.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "testsupport/MemoryFileSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The memory file system keeping each written file as it was written, read back from its pages.
class KeptFileSystem : public MemoryFileSystem {
public:
    // A read-only file over the pages of a kept one, which stays unchanged while it is open.
    class PagesFile : public ReadOnlyFile {
    public:
        explicit PagesFile(FileMemory& pages) : ReadOnlyFile(pages.GetSize()), mPages(pages) {}
        std::uint32_t Read(void* buffer, std::uint32_t count) override {
            auto* out = static_cast<std::uint8_t*>(buffer);
            std::uint32_t done = 0;
            while (done < count && mPosition < mSize) {
                std::uint32_t length = 0;
                const std::uint8_t* page =
                    mPages.GetPage(static_cast<std::int32_t>(mPosition / FileMemory::kPageSize), length);
                const std::uint32_t offset = mPosition % FileMemory::kPageSize;
                if (page == nullptr || length <= offset)
                    break;
                const std::uint32_t n = std::min(length - offset, count - done);
                std::memcpy(out + done, page + offset, n);
                done += n;
                mPosition += n;
            }
            return done;
        }

    private:
        FileMemory& mPages;
    };

    using MemoryFileSystem::OpenFile;
    FileInterface* OpenFile(const String& name, int mode, int flags) override {
        const auto it = mKept.find(std::string(name));
        if (it == mKept.end())
            return MemoryFileSystem::OpenFile(name, mode, flags);
        return new PagesFile(*it->second);
    }
    bool CloseFile(FileInterface* file) override {
        auto* written = dynamic_cast<FileMemory*>(file);
        if (written == nullptr)
            return MemoryFileSystem::CloseFile(file);
        const std::string name(written->GetName());
        mFiles.erase(name);
        mKept[name].reset(written);
        return true;
    }
    bool ReplaceFile(const String& source, const String& target) override {
        const auto it = mKept.find(std::string(source));
        if (it == mKept.end())
            return MemoryFileSystem::ReplaceFile(source, target);
        std::unique_ptr<FileMemory> file = std::move(it->second);
        mKept.erase(it);
        mFiles.erase(std::string(target));
        mKept[std::string(target)] = std::move(file);
        return true;
    }
    bool DeleteFile(const String& name) override {
        const bool kept = mKept.erase(std::string(name)) != 0;
        return MemoryFileSystem::DeleteFile(name) || kept;
    }

private:
    std::map<std::string, std::unique_ptr<FileMemory>> mKept;
};

constexpr std::uint32_t kBytes = 10u << 20;

std::vector<std::uint8_t> RandomBytes() {
    std::mt19937 random(1);
    std::vector<std::uint8_t> bytes(kBytes);
    for (std::uint8_t& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

bool WriteStream(const std::vector<std::uint8_t>& body, std::uint32_t piece) {
    MetaStream stream;
    if (!stream.Open("mem/bench.bin", MetaStream::eModeWrite))
        return false;
    for (std::uint32_t at = 0; at < kBytes; at += piece)
        stream.WriteData(body.data() + at, piece);
    return stream.Close();
}

void BM_MetaStreamWrite10MB(benchmark::State& state) {
    KeptFileSystem fileSystem;
    const std::vector<std::uint8_t> body = RandomBytes();
    const auto piece = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        if (!WriteStream(body, piece))
            state.SkipWithError("the stream was not written");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

void BM_MetaStreamRead10MB(benchmark::State& state) {
    KeptFileSystem fileSystem;
    const std::vector<std::uint8_t> body = RandomBytes();
    const auto piece = static_cast<std::uint32_t>(state.range(0));
    if (!WriteStream(body, 65536)) {
        state.SkipWithError("the stream was not written");
        return;
    }
    std::vector<std::uint8_t> read(kBytes);
    for (auto _ : state) {
        MetaStream stream;
        if (!stream.Open("bench.bin", MetaStream::eModeRead)) {
            state.SkipWithError("the stream did not open");
            break;
        }
        for (std::uint32_t at = 0; at < kBytes; at += piece)
            stream.ReadData(read.data() + at, piece);
        benchmark::ClobberMemory();
    }
    if (read != body)
        state.SkipWithError("the stream read back differently");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

void BM_Memcpy10MB(benchmark::State& state) {
    const std::vector<std::uint8_t> source = RandomBytes();
    std::vector<std::uint8_t> destination(kBytes);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

// The engine's job manager for the stream while a benchmark runs, when its argument asks.
class StreamJobs {
public:
    explicit StreamJobs(const benchmark::State& state) {
        if (state.range(0) != 0)
            mpManager = std::make_shared<JobManager_Async>();
        MetaStream::SetJobManager(mpManager);
    }
    ~StreamJobs() { MetaStream::SetJobManager(nullptr); }

private:
    std::shared_ptr<JobManager_Async> mpManager;
};

constexpr int kArrayElements = 4 << 20;
constexpr std::int64_t kArrayBytes = std::int64_t{kArrayElements} * 4;

DCArray<int> IntArray() {
    RegisterMetaTypes();
    RegisterContainersTypes();
    DCArray<int> array;
    array.Reallocate(kArrayElements);
    std::mt19937 random(2);
    for (int i = 0; i < kArrayElements; ++i)
        *array.AddNewElement() = static_cast<int>(random());
    return array;
}

bool WriteArray(DCArray<int>& array) {
    MetaStream stream;
    if (!stream.Open("mem/array.bin", MetaStream::eModeWrite))
        return false;
    const bool whole =
        Meta::PerformSerialize(&array, GetMetaClassDescription<DCArray<int>>(), nullptr, stream) == eMetaOp_Succeed;
    return stream.Close() && whole;
}

void BM_DCArrayIntWrite4M(benchmark::State& state) {
    KeptFileSystem fileSystem;
    DCArray<int> array = IntArray();
    StreamJobs jobs(state);
    for (auto _ : state) {
        if (!WriteArray(array))
            state.SkipWithError("the array was not written");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kArrayBytes);
}

// The array into a stream's body only, dropped instead of written: the stream's own cost,
// without the block transform of the file.
void BM_DCArrayIntSerialize4M(benchmark::State& state) {
    KeptFileSystem fileSystem;
    DCArray<int> array = IntArray();
    for (auto _ : state) {
        MetaStream stream;
        if (!stream.Open("mem/array.bin", MetaStream::eModeWrite) ||
            Meta::PerformSerialize(&array, GetMetaClassDescription<DCArray<int>>(), nullptr, stream) != eMetaOp_Succeed)
            state.SkipWithError("the array was not serialised");
        stream.Abandon();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kArrayBytes);
}

// Reads the stored array from name once per iteration, checking it came back whole.
void ReadArrayRepeatedly(benchmark::State& state, const char* name, const DCArray<int>& array) {
    bool same = true;
    for (auto _ : state) {
        DCArray<int> read;
        MetaStream stream;
        if (!stream.Open(name, MetaStream::eModeRead)) {
            state.SkipWithError("the stream did not open");
            break;
        }
        Meta::PerformSerialize(&read, GetMetaClassDescription<DCArray<int>>(), nullptr, stream);
        same &= read.GetSize() == kArrayElements && read[kArrayElements - 1] == array[kArrayElements - 1];
        benchmark::ClobberMemory();
    }
    if (!same)
        state.SkipWithError("the array read back differently");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kArrayBytes);
}

void BM_DCArrayIntRead4M(benchmark::State& state) {
    KeptFileSystem fileSystem;
    DCArray<int> array = IntArray();
    StreamJobs jobs(state);
    if (!WriteArray(array)) {
        state.SkipWithError("the array was not written");
        return;
    }
    ReadArrayRepeatedly(state, "array.bin", array);
}

// The same array read from a plain version-3 file of the same body: the stream's own cost,
// without the block transform that every written file carries.
void BM_DCArrayIntReadPlain4M(benchmark::State& state) {
    KeptFileSystem fileSystem;
    DCArray<int> array = IntArray();
    std::string& file = fileSystem.mFiles["plain.bin"];
    const std::uint8_t header[8] = {0x45, 0x52, 0x54, 0x4D, 0, 0, 0, 0}; // "ERTM", no classes
    file.assign(reinterpret_cast<const char*>(header), sizeof header);
    const std::uint8_t count[4] = {0, 0, 0x40, 0};
    file.append(reinterpret_cast<const char*>(count), sizeof count);
    file.append(reinterpret_cast<const char*>(array.begin()), static_cast<std::size_t>(kArrayBytes));
    ReadArrayRepeatedly(state, "plain.bin", array);
}

void BM_Memcpy16MB(benchmark::State& state) {
    std::vector<std::uint8_t> source(static_cast<std::size_t>(kArrayBytes), 1);
    std::vector<std::uint8_t> destination(static_cast<std::size_t>(kArrayBytes));
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kArrayBytes);
}

} // namespace

// Every side is timed by the wall clock and by the whole process's CPU time: the project's writes
// and reads run partly on the job workers, so the calling thread's CPU time is not what they cost;
// memcpy is timed the same way.
BENCHMARK(BM_MetaStreamWrite10MB)
    ->Arg(4)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_MetaStreamRead10MB)
    ->Arg(4)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Memcpy10MB)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DCArrayIntWrite4M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DCArrayIntSerialize4M)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DCArrayIntRead4M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DCArrayIntReadPlain4M)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Memcpy16MB)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv,
                                {{"BM_DCArrayIntWrite4M/1", "BM_Memcpy16MB"},
                                 {"BM_DCArrayIntRead4M/1", "BM_Memcpy16MB"},
                                 {"BM_DCArrayIntWrite4M/0", "BM_Memcpy16MB"},
                                 {"BM_DCArrayIntRead4M/0", "BM_Memcpy16MB"},
                                 {"BM_DCArrayIntSerialize4M", "BM_Memcpy16MB"},
                                 {"BM_DCArrayIntReadPlain4M", "BM_Memcpy16MB"},
                                 {"BM_MetaStreamWrite10MB/4", "BM_Memcpy10MB"},
                                 {"BM_MetaStreamRead10MB/4", "BM_Memcpy10MB"},
                                 {"BM_MetaStreamWrite10MB/65536", "BM_Memcpy10MB"},
                                 {"BM_MetaStreamRead10MB/65536", "BM_Memcpy10MB"}});
}
