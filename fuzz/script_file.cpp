// Any bytes as a script file read by the engine's loader (ScriptManager::LuaLoadFile): found
// through the file system, deciphered when it is the enciphered form, read into the temp
// buffer or the heap, and compiled (not run; fuzz/lua_chunk runs chunks). The first byte picks
// the form: 0 a plain "f.lua", 1 the rest stored as "f.lenc" as it is (deciphering gives
// garbage), anything else the rest enciphered as the engine stores scripts and kept as "f.lenc".
#include "files/Blowfish.h"
#include "resources/FileSysBase.h"
#include "script/ScriptManager.h"
#include "testsupport/MemoryDirectory.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FileSysBase* spFileSystem = new FileSysBase();
    if (size == 0 || !ScriptManager::Initialize())
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const char* name = data[0] == 0 ? "f.lua" : "f.lenc";
    if (data[0] > 1) {
        Blowfish cipher;
        cipher.InitDefaultKey();
        cipher.Encrypt(bytes.data(), bytes.size() - bytes.size() % Blowfish::kBlockBytes);
    }
    MemoryDirectory directory("fuzz/", {{name, bytes}});
    spFileSystem->AddDirectory(&directory, true);

    lua_State* L = ScriptManager::GetState();
    ScriptManager::EngineEntry([&] {
        ScriptManager::LuaLoadFile(L, "f.lua");
        lua_settop(L, 0);
    });
    spFileSystem->RemoveDirectoryA(&directory);
    ScriptManager::Shutdown();
    return 0;
}
