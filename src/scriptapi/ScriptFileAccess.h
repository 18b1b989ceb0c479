#pragma once

#include "core/String.h"
#include "script/Lua.h"

class FileSys_Directory;
class MetaClassDescription;

// What the resource, save and file families share when a script names a file: the file
// system's one path policy (FileSysBase::CheckScriptName, IsScriptWritableDirectory), its
// refusals written as one located line on "ScriptError" (": <function>: \"<name>\": <reason>"),
// and the storage-access bracket. Main thread only.
namespace ScriptFileAccess {

// Between GameEngine::EnterStorageAccess(true) and (false).
struct StorageAccess {
    StorageAccess();
    ~StorageAccess();
    StorageAccess(const StorageAccess&) = delete;
    StorageAccess& operator=(const StorageAccess&) = delete;
};

// Whether the policy lets a script name the file; a refusal is written. The empty name passes
// (it names nothing).
bool CheckName(lua_State* L, const char* function, const String& name, bool creating);

// The text after the last '\\' or '/' (all of it without either).
String FilePart(const String& name);

// Where a new file of that (already checked) relative name is written when its folder is there:
// the mounted folder, below the user folder (or the game folder in tool mode), and the file's
// name as the disk spells it when it exists in another case. Null when the folder is missing.
// Folder levels are found ignoring case, as every name is.
FileSys_Directory* FindWriteDirectory(const String& name, String* diskName);

// The same, the missing folders made first; false, written, when the name is refused or there
// is nowhere to write.
bool WriteDirectory(lua_State* L, const char* function, const String& name, FileSys_Directory** directory,
                    String* diskName);

// Writes the object to a new file through a meta stream (a temporary file renamed over the
// target), its stream file name in *written; false, the target untouched, when the stream
// cannot be written whole.
bool WriteNewObject(void* object, MetaClassDescription* type, const String& path, String* written);

// Writes the object as a new file that scripts named: the file name given the type's
// extension, a bare name going to defaultFolder (ending in '/'), held to the folders scripts may
// write in (the missing ones made). False, writing nothing, for an empty or refused name, a
// file already at that place or a write that failed; the written file's name in *written.
bool CreateNewFile(lua_State* L, const char* function, const String& requested, const char* defaultFolder, void* object,
                   MetaClassDescription* type, String* written);

// The folder that holds the file, when scripts may change its files and the file really lies
// in one of them (FileSysBase::CheckScriptWriteTarget); null, written when it is not one of
// theirs, or silently when no folder holds the file (*held false).
FileSys_Directory* WritableHolder(lua_State* L, const char* function, const String& name, bool* held);
// Whether a script may write the name in that folder (FileSysBase::CheckScriptWriteTarget);
// written when not.
bool CheckWriteTarget(lua_State* L, const char* function, FileSys_Directory* holder, const String& name);

// Deletes the file where it is held, inside storage access. True when it is gone or was never
// there; false when it was there and stays (refused by the policy, or the system said no).
bool DeleteFile(lua_State* L, const char* function, const String& name);

// The holder's copy and access change for names WritableHolder and CheckWriteTarget allowed,
// on disk through FileSysBase's script-file operations (a link swapped in after the check makes
// them fail instead of leading out of the user folder). Failures as the holder's own.
bool CopyFile(FileSys_Directory* holder, const String& source, const String& destination);
bool SetFileAccess(FileSys_Directory* holder, const String& name, int access);

} // namespace ScriptFileAccess
