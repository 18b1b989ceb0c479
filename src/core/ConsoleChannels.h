#pragma once

// The console's levels and channels by name. Level 0 holds ordinary messages and errors, the
// only ones the default log shows and the debug output echoes; 1 to 4 are diagnostics of growing
// detail. A channel names the part of the engine a line comes from ("[FileSystem] ...").
namespace ConsoleLevel {
inline constexpr int kMessage = 0;
inline constexpr int kNotice = 1;
inline constexpr int kDetail = 2;
inline constexpr int kVerbose = 3;
inline constexpr int kDebug = 4;
} // namespace ConsoleLevel

namespace ConsoleChannel {
inline constexpr const char kFileSystem[] = "FileSystem";
inline constexpr const char kMemory[] = "Memory";
inline constexpr const char kCache[] = "Cache";
inline constexpr const char kRender[] = "Render";
inline constexpr const char kScriptError[] = "ScriptError";
inline constexpr const char kScriptOutput[] = "ScriptOutput";
inline constexpr const char kAnimation[] = "Animation";
inline constexpr const char kDlgSystem[] = "Dlg System";
inline constexpr const char kDialogSystem[] = "Dialog System";
} // namespace ConsoleChannel
