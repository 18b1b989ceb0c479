// Script files into the state: the pending top-level script, DoLoad with the agent set-up
// callbacks, the file loader (plain and enciphered), the system file, the return to the title.
#include "core/Console.h"
#include "core/GameEngineCore.h"
#include "core/Symbol.h"
#include "core/memory/EngineHeap.h"
#include "files/Blowfish.h"
#include "files/FileInterface.h"
#include "files/FileWin32.h"
#include "platform/WindowsError.h"
#include "propertyset/MainPrefs.h"
#include "propertyset/PropertySet.h"
#include "resources/DirectoryZip.h"
#include "resources/FileSysBase.h"
#include "resources/KRArchive.h"
#include "resources/ObjCacheMgr.h"
#include "script/ScriptManager.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

String gPendingScript;
bool gbPendingLoaded = false;
String gCurrentScriptName;
DCArray<int> gAgentSetupCallbacks;

// One whole buffer for lua_load: handed over on the first call, nothing on the next.
struct ChunkReader {
    const char* mpData;
    std::size_t mSize;
};

const char* ReadChunk(lua_State*, void* data, std::size_t* size) {
    auto* reader = static_cast<ChunkReader*>(data);
    *size = reader->mSize;
    reader->mSize = 0;
    return *size != 0 ? reader->mpData : nullptr;
}

// A script file read whole, with a zero byte after it: in the main thread's temp buffer when
// its free part holds it and it is not lent out, else in an engine-heap block.
class ScriptBuffer {
public:
    // False when neither can hold size + 1 bytes.
    bool Take(std::uint32_t size) {
        const std::uint64_t bytes = std::uint64_t{size} + 1;
        if (!GameEngineCore::IsTempBufferLocked() && GameEngineCore::GetTempBufferFree() >= bytes) {
            mpData = static_cast<char*>(GameEngineCore::LockTempBuffer());
            if (mpData != nullptr) {
                mbTemp = true;
                return true;
            }
            GameEngineCore::UnlockTempBuffer();
        }
        mpData = static_cast<char*>(EngineHeap::Alloc(static_cast<std::size_t>(bytes)));
        return mpData != nullptr;
    }
    void Release() {
        if (mbTemp)
            GameEngineCore::UnlockTempBuffer();
        else
            EngineHeap::Free(mpData);
        mpData = nullptr;
        mbTemp = false;
    }
    char* Data() const { return mpData; }

private:
    char* mpData = nullptr;
    bool mbTemp = false;
};

// What reading a script file came to, before anything is handed to Lua.
enum class ReadResult { eRead, eNotFound, eNotOpened, eTooLarge, eNoMemory, eShortRead };

struct ScriptFileRead {
    ReadResult meResult = ReadResult::eNotFound;
    // The form read (or, when none opened, the first form a directory holds) and where.
    bool mbEnciphered = false;
    FileSys_Directory* mpHolder = nullptr;
    // What the open of that form recorded, when it failed.
    std::uint32_t mOpenError = 0;
    std::uint32_t mSize = 0;
    std::uint32_t mReadBytes = 0;
    // Why no form opened (the system's text); empty when the file was opened.
    char mReason[128] = {};
};

// Opens the enciphered form, else the plain name, reads it whole into buffer and deciphers
// its whole blocks. Holds no object with a destructor when it returns, so Lua calls may follow.
void ReadScriptFile(const char* name, ScriptBuffer* buffer, ScriptFileRead* read) {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr) {
        std::snprintf(read->mReason, sizeof(read->mReason), "there is no file system");
        return;
    }
    String enciphered(name);
    enciphered.SetExtension(ScriptManager::kEncipheredExtension);
    const String plain(name);
    FileInterface* file = nullptr;
    int openErrno = 0;
    const String* const forms[] = {&enciphered, &plain};
    for (const String* form : forms) {
        WindowsError::SetLast(WindowsError::kErrorSuccess);
        errno = 0;
        // Scripts come from the game's data only: one in the user folder, which scripts write,
        // would replace the game's own code.
        FileSys_Directory* holder = fileSystem->FindGameDirectoryForFile(*form);
        if (holder != nullptr) {
            file = holder->OpenFile(*form, FileInterface::kModeRead);
            if (file != nullptr) {
                // As an open through the file system: the holder becomes the current directory.
                file->SetDirectory(holder);
                fileSystem->SetCurrentDirectory(holder);
                read->mbEnciphered = form == &enciphered;
                read->mpHolder = holder;
                break;
            }
        }
        // The first form held decides what a failure says.
        const std::uint32_t error = WindowsError::GetLast();
        const int savedErrno = errno;
        if (read->mpHolder == nullptr && holder != nullptr) {
            read->mbEnciphered = form == &enciphered;
            read->mpHolder = holder;
            read->mOpenError = error;
            openErrno = savedErrno;
        }
    }
    if (file == nullptr) {
        // Nothing holding either form leaves errno as it was: say what happened instead.
        const std::string reason = read->mpHolder == nullptr ? std::strerror(ENOENT)
                                   : read->mOpenError != WindowsError::kErrorSuccess
                                       ? WindowsError::GetText(read->mOpenError)
                                   : openErrno != 0 ? std::strerror(openErrno)
                                                    : "it cannot be opened";
        std::snprintf(read->mReason, sizeof(read->mReason), "%s", reason.c_str());
        read->meResult = read->mpHolder == nullptr ? ReadResult::eNotFound : ReadResult::eNotOpened;
        return;
    }
    ObjCacheMgr::UpdateLoading();
    read->mSize = file->GetSize();
    if (read->mSize > ScriptManager::kMaxScriptFileSize) {
        FileSysBase::CloseFileGlobal(file);
        read->meResult = ReadResult::eTooLarge;
        return;
    }
    if (!buffer->Take(read->mSize)) {
        FileSysBase::CloseFileGlobal(file);
        read->meResult = ReadResult::eNoMemory;
        return;
    }
    read->mReadBytes = read->mSize == 0 ? 0 : file->Read(buffer->Data(), read->mSize);
    FileSysBase::CloseFileGlobal(file);
    if (read->mReadBytes != read->mSize) {
        buffer->Release();
        read->meResult = ReadResult::eShortRead;
        return;
    }
    if (read->mbEnciphered) {
        Blowfish cipher;
        cipher.InitDefaultKey();
        // Whole blocks only; a tail shorter than a block is stored plain.
        cipher.Decrypt(buffer->Data(), read->mSize - read->mSize % Blowfish::kBlockBytes);
    }
    buffer->Data()[read->mSize] = '\0';
    read->meResult = ReadResult::eRead;
}

// Whether the path policy lets a script name the file; false with the reason in why.
bool IsAllowedScriptName(const char* name, char (&why)[160]) {
    String reason;
    if (FileSysBase::CheckScriptName(String(name), false, &reason))
        return true;
    std::snprintf(why, sizeof(why), "%s", reason.c_str());
    return false;
}

// Why a file a directory holds did not open, in the words the boot check uses; error is what
// the open recorded.
std::string WhyNotOpened(FileSys_Directory* holder, const String& name, std::uint32_t error) {
    if (dynamic_cast<DirectoryZip*>(holder) != nullptr)
        return "its entry in the zip file is damaged";
    if (dynamic_cast<KRArchive*>(holder) != nullptr)
        return "the archive cannot read it";
    const String folder = holder->FindFirstDirectory(name);
    holder->EndFind();
    if (!folder.empty())
        return "it is a folder";
    if (error == WindowsError::kErrorAccessDenied)
        return "permission denied";
    const std::string reason = FileWin32::GetRefusalReason(error);
    return reason.empty() ? WindowsError::GetText(error) : reason;
}

// Without metamethods: a script may guard its globals with a metatable that raises.
void PushGlobalUnguarded(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

PropertySet* MainPrefs() {
    return GetLoadedMainPrefs();
}

// Loads and runs one title or boot file for ReturnToTitle: its run error is logged under its
// name. The load status, else the run status.
int RunTitleFile(lua_State* L, const char* file) {
    const int top = lua_gettop(L);
    int status = ScriptManager::LuaLoadFile(L, file);
    if (status == 0) {
        status = lua_pcall(L, 0, LUA_MULTRET, 0);
        if (status != 0) {
            std::size_t length = 0;
            const char* message = lua_tolstring(L, -1, &length);
            ConsoleLog(ConsoleLevel::kMessage, nullptr, "ScriptManager::ReturnToTitle( '%s' ) Error: %.*s\n", file,
                       ScriptManager::ConsoleTextLength(length), message != nullptr ? message : "");
        }
    }
    lua_settop(L, top);
    return status;
}

} // namespace

void ScriptManager::SetBootScript(const String& name, bool loaded) {
    gPendingScript = name;
    gbPendingLoaded = loaded;
}

const String& ScriptManager::GetBootScript() {
    return gPendingScript;
}

bool ScriptManager::RunPendingScript() {
    if (!gPendingScript.empty()) {
        const String script = std::exchange(gPendingScript, String());
        if (!Initialize())
            return false;
        return DoLoad(script);
    }
    if (GetState() == nullptr)
        return Initialize();
    return true;
}

bool ScriptManager::TakePendingLoadedFlag() {
    return std::exchange(gbPendingLoaded, false);
}

bool ScriptManager::DoLoad(const String& file) {
    lua_State* L = GetState();
    int status = LUA_ERRRUN;
    // A save made while the file runs (the boot script saving at once) names the file: loading
    // that save runs it again. A run that fails gives the name back, unless the run set one.
    const String previousName = gCurrentScriptName;
    if (L != nullptr) {
        const char* name = file.c_str();
        EngineEntry([&] {
            const int top = lua_gettop(L);
            status = LuaLoadFile(L, name);
            if (status == 0) {
                gCurrentScriptName = file;
                status = lua_pcall(L, 0, LUA_MULTRET, 0);
                if (status != 0) {
                    std::size_t length = 0;
                    const char* message = lua_tolstring(L, -1, &length);
                    ConsoleLog(ConsoleLevel::kMessage, nullptr, "ScriptManager::DoLoad( %s ) Error: %.*s\n", name,
                               ConsoleTextLength(length), message != nullptr ? message : "");
                }
            } else {
                // The line below is all a user sees by default; why is detail.
                std::size_t length = 0;
                const char* message = lua_tolstring(L, -1, &length);
                ConsoleLog(ConsoleLevel::kNotice, ConsoleChannel::kScriptOutput, "ScriptManager::DoLoad( %s ): %.*s\n",
                           name, ConsoleTextLength(length), message != nullptr ? message : "");
            }
            lua_settop(L, top);
            // Each file contributes the set-up function as it stands right after it ran.
            PushGlobalUnguarded(L, "OnSetupAgent");
            AddAgentSetupCallback(luaL_ref(L, LUA_GLOBALSINDEX));
            PushGlobalUnguarded(L, "krSetErrorOnGlobalCreation");
            lua_pcall(L, 0, 0, 0);
            lua_settop(L, top);
        });
    }
    if (status != 0) {
        if (gCurrentScriptName == file)
            gCurrentScriptName = previousName;
        ConsoleLog(ConsoleLevel::kMessage, ConsoleChannel::kScriptOutput,
                   "ScriptManager::DoLoad:\"%s\" failed to load.\n", file.c_str());
        return false;
    }
    gCurrentScriptName = file;
    return true;
}

int ScriptManager::ReturnToTitle() {
    Initialize();
    lua_State* L = GetState();
    if (L == nullptr)
        return LUA_ERRRUN;
    int status = LUA_ERRRUN;
    EngineEntry([&] {
        if (ScriptExists(kTitleScriptName) && RunTitleFile(L, kTitleScriptName) == 0) {
            status = 0;
            return;
        }
        status = RunTitleFile(L, GameEngineCore::kBootScriptName);
    });
    return status;
}

void ScriptManager::LoadSystemFile() {
    lua_State* L = GetState();
    PropertySet* prefs = MainPrefs();
    if (L == nullptr || prefs == nullptr)
        return;
    String file;
    prefs->GetKeyValue<String>(Symbol(kSystemFileKey), file, true);
    if (file.empty() || !ScriptExists(file))
        return;
    EngineEntry([&] {
        const int top = lua_gettop(L);
        PushGlobalUnguarded(L, "krDoSystemFile");
        lua_pushlstring(L, file.data(), file.size());
        if (lua_pcall(L, 1, 0, 0) != 0) {
            const char* message = lua_tostring(L, -1);
            ConsoleLog(ConsoleLevel::kNotice, ConsoleChannel::kScriptOutput,
                       "ScriptManager::LoadSystemFile( %s ): %s\n", file.c_str(), message != nullptr ? message : "");
        }
        lua_settop(L, top);
    });
}

bool ScriptManager::ScriptExists(const String& name) {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || name.empty())
        return false;
    String enciphered = name;
    enciphered.SetExtension(kEncipheredExtension);
    return fileSystem->FindGameDirectoryForFile(enciphered) != nullptr;
}

bool ScriptManager::ScriptFileExists(const String& name) {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || name.empty())
        return false;
    String enciphered = name;
    enciphered.SetExtension(kEncipheredExtension);
    return fileSystem->FindGameDirectoryForFile(enciphered) != nullptr ||
           fileSystem->FindGameDirectoryForFile(name) != nullptr;
}

const String& ScriptManager::GetCurrentScriptName() {
    return gCurrentScriptName;
}

void ScriptManager::SetCurrentScriptName(const String& name) {
    gCurrentScriptName = name;
}

int ScriptManager::LuaLoadFile(lua_State* L, const char* name) {
    if (name == nullptr) {
        lua_pushliteral(L, "cannot read stdin: scripts come only from files");
        return LUA_ERRFILE;
    }
    char why[160];
    if (!IsAllowedScriptName(name, why)) {
        lua_pushfstring(L, "cannot read %s: %s", name, why);
        return LUA_ERRFILE;
    }
    lua_pushfstring(L, "@%s", name);
    const int chunkName = lua_gettop(L);

    ScriptBuffer buffer;
    ScriptFileRead read;
    ReadScriptFile(name, &buffer, &read);

    int status = LUA_ERRFILE;
    switch (read.meResult) {
    case ReadResult::eRead: {
        ChunkReader reader{buffer.Data(), read.mSize};
        status = lua_load(L, &ReadChunk, &reader, name);
        buffer.Release();
        break;
    }
    case ReadResult::eNotFound:
    case ReadResult::eNotOpened:
        lua_pushfstring(L, "cannot read %s: %s", lua_tostring(L, chunkName) + 1, read.mReason);
        break;
    case ReadResult::eTooLarge:
        lua_pushfstring(L, "cannot read %s: it is %s bytes, more than any script can be",
                        lua_tostring(L, chunkName) + 1, std::to_string(read.mSize).c_str());
        break;
    case ReadResult::eNoMemory:
        lua_pushfstring(L, "cannot read %s: no memory for its %d bytes", lua_tostring(L, chunkName) + 1,
                        static_cast<int>(read.mSize));
        status = LUA_ERRMEM;
        break;
    case ReadResult::eShortRead:
        lua_pushfstring(L, "cannot read %s: %d of its %d bytes could be read", lua_tostring(L, chunkName) + 1,
                        static_cast<int>(read.mReadBytes), static_cast<int>(read.mSize));
        break;
    }
    lua_remove(L, chunkName);
    return status;
}

bool ScriptManager::FindAndSetBootScript() {
    if (!FindBootScript())
        return false;
    SetBootScript(String(GameEngineCore::kBootScriptName), false);
    return true;
}

bool ScriptManager::FindBootScript() {
    const char* boot = GameEngineCore::kBootScriptName;
    ScriptBuffer buffer;
    ScriptFileRead read;
    ReadScriptFile(boot, &buffer, &read);
    if (read.meResult == ReadResult::eRead)
        buffer.Release();
    String file(boot);
    if (read.mbEnciphered)
        file.SetExtension(kEncipheredExtension);
    const String where = read.mpHolder != nullptr ? read.mpHolder->GetDisplayPath() : String();
    switch (read.meResult) {
    case ReadResult::eRead:
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Found \"%s\" (%u bytes) in %s\n", file.c_str(), read.mSize,
                   where.c_str());
        return true;
    case ReadResult::eNotFound: {
        String enciphered(boot);
        enciphered.SetExtension(kEncipheredExtension);
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: no mounted folder, archive or zip file holds \"%s\" or \"%s\"; there is nothing to boot\n",
                   enciphered.c_str(), boot);
        return false;
    }
    case ReadResult::eNotOpened: {
        const std::string reason = WhyNotOpened(read.mpHolder, file, read.mOpenError);
        ConsoleLog(ConsoleLevel::kMessage, nullptr,
                   "Error: \"%s\" in %s cannot be opened: %s; there is nothing to boot\n", file.c_str(), where.c_str(),
                   reason.c_str());
        return false;
    }
    case ReadResult::eTooLarge:
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: \"%s\" in %s is %u bytes, more than any script can be\n",
                   file.c_str(), where.c_str(), read.mSize);
        return false;
    case ReadResult::eNoMemory:
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: \"%s\" in %s (%u bytes) cannot be read: no memory for it\n",
                   file.c_str(), where.c_str(), read.mSize);
        return false;
    case ReadResult::eShortRead:
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: \"%s\" in %s could not be read (%u of %u bytes)%s\n",
                   file.c_str(), where.c_str(), read.mReadBytes, read.mSize,
                   dynamic_cast<DirectoryZip*>(read.mpHolder) != nullptr ? ": its entry in the zip file is damaged"
                                                                         : "");
        return false;
    }
    return false;
}

void ScriptManager::AddAgentSetupCallback(int reference) {
    // The list grows to 8, then doubles.
    const int size = gAgentSetupCallbacks.GetSize();
    if (size == gAgentSetupCallbacks.GetCapacity() && !gAgentSetupCallbacks.Reallocate(size == 0 ? 8 : size * 2)) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: no memory for an agent set-up callback; it is dropped\n");
        ReleaseRef(reference);
        return;
    }
    *gAgentSetupCallbacks.AddNewElement() = reference;
}

int ScriptManager::GetAgentSetupCallbackCount() {
    return gAgentSetupCallbacks.GetSize();
}

int ScriptManager::GetAgentSetupCallback(int index) {
    return index >= 0 && index < gAgentSetupCallbacks.GetSize() ? gAgentSetupCallbacks[index] : LUA_REFNIL;
}

void ScriptManager::CallAgentSetupCallbacks(void (*pushAgent)(lua_State* L, void* agent), void* agent) {
    lua_State* L = GetState();
    if (L == nullptr)
        return;
    MainStateEntry([&] {
        const int top = lua_gettop(L);
        // A callback may add callbacks; they run too.
        for (int i = 0; i < gAgentSetupCallbacks.GetSize(); ++i) {
            const int reference = gAgentSetupCallbacks[i];
            if (reference == LUA_REFNIL)
                continue;
            lua_rawgeti(L, LUA_GLOBALSINDEX, reference);
            const int function = lua_gettop(L);
            if (pushAgent != nullptr)
                pushAgent(L, agent);
            CallNoThread(L, function);
            lua_settop(L, top);
        }
    });
}

void ScriptManager::ReleaseAgentSetupCallbacks() {
    for (int reference : gAgentSetupCallbacks)
        ReleaseRef(reference);
    gAgentSetupCallbacks.Resize(0);
}
