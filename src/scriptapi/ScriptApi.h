#pragma once

// Makes the script functions of every family built so far known to the script runtime: each
// becomes a Lua global of every Lua state made from now on. The start-up layer calls it once,
// before the engine starts; calling it again changes nothing. Main thread only.
void RegisterScriptFunctions();
