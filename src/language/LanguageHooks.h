#pragma once

// Makes the language types the engine registers known to the registry: LanguageRes (found
// by its extension "lang"), LanguageResProxy, Map<int,LanguageResource> and TextAlignmentType.
// Calling it again changes nothing.
void RegisterLanguageTypes();
