#include "platform/AudioDecoderBackend.h"
#include "platform/DebugOutput.h"
#include "platform/SharedLibrary.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

// Tracker modules through libopenmpt, loaded by the first file that libsndfile does not read.
namespace Audio {

namespace {

constexpr const char kOpenmptLibraryName[] = "libopenmpt.so.0";
// Modules carry their samples; the largest known ones stay well below this.
constexpr uint32_t kModuleMaxFileBytes = 64u << 20;

#define QF_OPENMPT_FUNCTIONS(X)                                                                                        \
    X(openmpt_probe_file_header)                                                                                       \
    X(openmpt_module_create_from_memory2)                                                                              \
    X(openmpt_module_destroy)                                                                                          \
    X(openmpt_module_get_duration_seconds)                                                                             \
    X(openmpt_module_read_interleaved_stereo)                                                                          \
    X(openmpt_module_set_position_seconds)                                                                             \
    X(openmpt_free_string)                                                                                             \
    X(openmpt_log_func_silent)

struct OpenmptEntries {
#define QF_OPENMPT_MEMBER(name) decltype(&::name) name = nullptr;
    QF_OPENMPT_FUNCTIONS(QF_OPENMPT_MEMBER)
#undef QF_OPENMPT_MEMBER
};

// Null, with the reason, when the library or one of its entry points is missing. Any thread;
// kept for the life of the process.
const OpenmptEntries* LoadOpenmpt(std::string* error) {
    static std::once_flag sOnce;
    static OpenmptEntries sEntries;
    static bool sbLoaded = false;
    static std::string sError;
    std::call_once(sOnce, [] {
        void* library = OpenSharedLibrary(kOpenmptLibraryName, sError);
        if (library == nullptr) {
            return;
        }
        bool found = true;
#define QF_OPENMPT_FIND(name)                                                                                          \
    found = FindSharedLibraryEntry(library, kOpenmptLibraryName, #name, sEntries.name, sError) && found;
        QF_OPENMPT_FUNCTIONS(QF_OPENMPT_FIND)
#undef QF_OPENMPT_FIND
        sbLoaded = found;
    });
    if (!sbLoaded && error != nullptr) {
        *error = sError;
    }
    return sbLoaded ? &sEntries : nullptr;
}

class ModuleBackend final : public AudioDecoderBackend {
public:
    // The module keeps copies of what it needs from the file's bytes.
    ModuleBackend(const OpenmptEntries& openmpt, openmpt_module* module, uint64_t frames)
        : mOpenmpt(openmpt), mpModule(module), mFrames(frames) {}
    ~ModuleBackend() override { mOpenmpt.openmpt_module_destroy(mpModule); }

    uint32_t Read(int16_t* out, uint32_t frames, Result* /*error*/) override {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(frames, mFrames - mPosition));
        const size_t got =
            wanted == 0 ? 0
                        : mOpenmpt.openmpt_module_read_interleaved_stereo(mpModule, kAudioSynthFrequency, wanted, out);
        mPosition += got;
        return static_cast<uint32_t>(got);
    }

    // The player seeks to a row; the frames from there to the one asked for are rendered.
    bool Seek(uint64_t frame) override {
        if (frame > mFrames) {
            return false;
        }
        const double at =
            mOpenmpt.openmpt_module_set_position_seconds(mpModule, static_cast<double>(frame) / kAudioSynthFrequency);
        uint64_t reached = static_cast<uint64_t>(std::max(0.0, std::floor(at * kAudioSynthFrequency)));
        int16_t scratch[2 * 1024];
        while (reached < frame) {
            const size_t count = static_cast<size_t>(std::min<uint64_t>(1024, frame - reached));
            const size_t got =
                mOpenmpt.openmpt_module_read_interleaved_stereo(mpModule, kAudioSynthFrequency, count, scratch);
            if (got == 0) {
                break;
            }
            reached += got;
        }
        mPosition = frame;
        return true;
    }

private:
    const OpenmptEntries& mOpenmpt;
    openmpt_module* mpModule;
    uint64_t mFrames;
    uint64_t mPosition = 0;
};

} // namespace

bool ProbeModuleData(const uint8_t* head, size_t size, uint64_t fileSize, std::string* missing) {
    if (size == 0) {
        return false;
    }
    const OpenmptEntries* openmpt = LoadOpenmpt(missing);
    if (openmpt == nullptr) {
        return false;
    }
    int error = 0;
    const char* message = nullptr;
    const int result = openmpt->openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_DEFAULT, head, size, fileSize,
                                                          openmpt->openmpt_log_func_silent, nullptr, nullptr, nullptr,
                                                          &error, &message);
    openmpt->openmpt_free_string(message);
    return result == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS;
}

Result OpenModuleBackend(const char* name, AudioDecoderFile& file, std::unique_ptr<AudioDecoderBackend>* backend,
                         AudioDecoderFormat* format) {
    const OpenmptEntries* openmpt = LoadOpenmpt(nullptr);
    if (openmpt == nullptr) {
        return eErrUnsupported; // the probe said why
    }
    std::vector<uint8_t> bytes;
    if (!file.ReadAll(name, kModuleMaxFileBytes, &bytes)) {
        return file.error != eOk ? file.error : eErrBadData;
    }
    int error = 0;
    const char* message = nullptr;
    openmpt_module* module =
        openmpt->openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt->openmpt_log_func_silent,
                                                    nullptr, nullptr, nullptr, &error, &message, nullptr);
    if (module == nullptr) {
        DebugOutput::Printf("Audio: cannot decode \"%s\": %s\n", name,
                            message != nullptr ? message : "the module player refused it");
        openmpt->openmpt_free_string(message);
        return eErrBadData;
    }
    openmpt->openmpt_free_string(message);
    const double seconds = openmpt->openmpt_module_get_duration_seconds(module);
    const double frames = std::isfinite(seconds) && seconds > 0.0
                              ? std::min(std::round(seconds * kAudioSynthFrequency), double(kAudioMaxDecoderFrames))
                              : 0.0;
    *backend = std::make_unique<ModuleBackend>(*openmpt, module, static_cast<uint64_t>(frames));
    *format = AudioDecoderFormat{2, kAudioSynthFrequency, static_cast<uint64_t>(frames)};
    return eOk;
}

} // namespace Audio
