#pragma once

// Makes the services' engine types known to the registry: DCArray<Handle<Rules>>, NoteCategory,
// and Note, Rules and SaveGame, whose handles find them by file extension. Calling it again changes
// nothing.
void RegisterServicesTypes();
// Sets app's achievement hooks to the achievement bridge (services/SteamAchievement.h), and
// scene's agent set-up pass to put back the agents of a loaded save (SaveGame::RestoreAgents).
void InstallServicesHooks();
// The engine's shut-down step: empties the note categories, then shuts the mail service down.
void ReleaseNotesAndMail();
