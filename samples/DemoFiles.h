#pragma once

// The pieces of make_demo: each part appends the files it makes to the list, name (with its
// folder below the game folder, '/' separated) and bytes. A part that cannot build a file
// appends it with empty bytes, which make_demo reports.
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "testsupport/MemoryFileSystem.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using DemoFile = std::pair<std::string, std::string>; // name in the folder, bytes
using DemoFiles = std::vector<DemoFile>;

// The rooms, their furniture and what the player sees and clicks: textures, meshes, module
// files, agent classes, lights, cameras, walk boxes and the two scenes.
void AddWorldFiles(DemoFiles& files);
// The hall and its floor, which the archive holds.
std::string DemoHallSceneBytes();
std::string DemoHallWalkBoxesBytes();
// The walking character: skeleton, skinned mesh, walk and idle animations, footsteps.
void AddCharacterFiles(DemoFiles& files);
// A lip-sync animation of the character's jaw, open on each syllable (start, end seconds).
std::string DemoLipSyncBytes(const char* name, float length, const std::vector<std::pair<float, float>>& syllables);
// Sounds and voices: the chime, the rooms' ambiences, footsteps and the spoken lines.
void AddSoundFiles(DemoFiles& files);
// Text: the bitmap font, the cursor's textures, the language database of the classic lines.
void AddTextFiles(DemoFiles& files);
// The two dialogs: the lamp's Dialog 2.0 conversation and the chair's classic dialog.
void AddDialogFiles(DemoFiles& files);
// The preferences, the archive, the zip file, the input mapper and the movie.
void AddGameFiles(DemoFiles& files);

// The module files whose defaults the engine's own writers know, written by them into a
// scratch game folder and read back: (name, bytes) each.
DemoFiles EngineModuleFiles();

// Bytes of a file holding one T, read back as T and checked; empty when the write fails, the
// read fails or check(object) is false.
template <class T, class Check> std::string CheckedReadBack(const std::string& bytes, Check check) {
    if (bytes.empty())
        return std::string();
    MemoryFileSystem files;
    files.mFiles["check.bin"] = bytes;
    T back;
    MetaStream stream;
    if (!stream.Open("check.bin", MetaStream::eModeRead) ||
        Meta::PerformSerialize(&back, GetMetaClassDescription<T>(), nullptr, stream) == eMetaOp_Fail ||
        stream.HasFailed() || !check(back))
        return std::string();
    return bytes;
}

// Deterministic noise: the same numbers on every machine.
class DemoNoise {
public:
    explicit DemoNoise(std::uint32_t seed) : mState(seed) {}
    // -1 .. 1
    float Next() {
        mState = mState * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(mState >> 8) - (1 << 23)) / static_cast<float>(1 << 23);
    }

private:
    std::uint32_t mState;
};
