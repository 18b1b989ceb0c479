#pragma once

#include "core/String.h"
#include "media/SoundData.h"
#include "resources/Handle.h"

#include <cstdint>
#include <vector>

class HandleBase;
class HandleObjectInfo;
class LanguageDB;
class LanguageRes;
class PlaybackController;
class PropertySet;
class RenderObject_Text;

// What a text source above this library answers for a text object's lookup.
enum TextSourceResult : int {
    eTextSourceUnused,  // no document, or one neither loaded nor loadable: the next source is asked
    eTextSourceFound,   // the text was written
    eTextSourceMissing, // the document has no such text: the object keeps the text it had
};

// What the language library asks of the libraries above it. Each hook is set by the
// Install<Lib>Hooks() of the library named beside it, through SetLanguageHooks. Main thread only.
struct LanguageHooks {
    // dlg data (the language lookup map, not there yet): the record of id in the language database
    // of the dialog the lookup map names for it, and that database. Null: the map is skipped.
    LanguageRes* (*mpFindInLookupMap)(std::uint32_t id, LanguageDB** database) = nullptr;
    // dlg runtime (the dialog manager): whether an alias may lead to a further alias.
    // Null: one alias step.
    bool (*mpAllowEndlessAliasChain)() = nullptr;
    // dlg data: the language database of every dialog file of the mounted directories, in name
    // order, loading the dialogs. Null: only the loaded databases are searched by name.
    void (*mpCollectDialogDatabases)(std::vector<LanguageDB*>& databases) = nullptr;
    // sound: starts the voice on controller (a Sound bound to it, attached as its object data) and
    // answers whether it plays. Null: lines play silent, with one console line each.
    bool (*mpPlayVoice)(const Handle<SoundData>& voice, PlaybackController* controller) = nullptr;
    // sound: the length in seconds of a loaded voice. Null: 0 (unknown).
    float (*mpGetVoiceLength)(const Handle<SoundData>& voice) = nullptr;
    // dialog (classic): the id of the dialog instance whose item builds its chore now, -1 when
    // none. Null: -1.
    int (*mpGetDialogInstanceID)() = nullptr;
    // dlg runtime: the current instance id of the dialog manager, -1 when there is no manager or
    // no instance. Null: -1.
    int (*mpGetDlgInstanceID)() = nullptr;
    // dialog (classic): the world agent that speaks an actor's lines, through the actor-to-agent
    // map and the dialog manager's remap table. Null: the actor name itself.
    String (*mpActorToAgent)(const String& actor) = nullptr;
    // dialog (classic): the stage-direction parser. Answers whether the direction is an accepted
    // silent command, with its line length when it names one. Null: ReadSilentDirection.
    bool (*mpReadSilentDirection)(const String& direction, const String& speaker, bool& hasLength,
                                  float& length) = nullptr;
    // dialog (classic): whether the actor is an action actor of the game's actor-to-agent map,
    // whose lines timed text skips. Null: none is.
    bool (*mpIsActionActor)(const String& actor) = nullptr;
    // dialog (classic): the exchange the timed text of that dialog instance played is over.
    // Null: nobody is told.
    void (*mpExchangeFinished)(int dialogInstanceId) = nullptr;
    // dialog (classic): whether a dialog instance of that id exists and its item is not spoken,
    // which hides the subtitles of its lines. Null: no instance hides a line.
    bool (*mpIsUnspokenDialogInstance)(int dialogInstanceId) = nullptr;
    // dialog (classic): binds "Text Dialog File" (a Handle<DialogResource>) of the set to the
    // text object's SetDialogFile. Null: the key is not observed.
    void (*mpBindTextDialogFileKey)(PropertySet& props, RenderObject_Text* text) = nullptr;
    // dialog (classic): adds "Text Dialog File" with the empty handle to a module file. Null: the
    // key is left out.
    void (*mpAddTextDialogFileKey)(PropertySet& file) = nullptr;
    // dialog (classic): the localised text, bracketed spans removed, of the text named so in the
    // dialog resource the handle holds. Null: eTextSourceUnused.
    TextSourceResult (*mpFindDialogText)(const HandleBase& resource, const String& name, String* text) = nullptr;
    // dlg data: binds "Text Dialog 2.0 File" (a Handle<Dlg>) to the text object's SetDlgFile.
    // Null: the key is not observed.
    void (*mpBindTextDlgFileKey)(PropertySet& props, RenderObject_Text* text) = nullptr;
    // dlg data: adds "Text Dialog 2.0 File" with the empty handle to a module file. Null: left out.
    void (*mpAddTextDlgFileKey)(PropertySet& file) = nullptr;
    // dlg data: the line text, bracketed spans removed, of the Text node of that name in the
    // document the handle holds. Null: eTextSourceUnused.
    TextSourceResult (*mpFindDlgNodeText)(const HandleBase& dlg, const String& nodeName, String* text) = nullptr;
    // dlg data: the cache record of the loaded dialog that holds the database (embedded, or its
    // external file), which a locked line record keeps loaded. Null: no dialog is locked.
    HandleObjectInfo* (*mpFindDatabaseOwner)(LanguageDB* database) = nullptr;

    template <class Visit> void ForEach(Visit&& visit) const {
        visit("mpFindInLookupMap", mpFindInLookupMap != nullptr);
        visit("mpAllowEndlessAliasChain", mpAllowEndlessAliasChain != nullptr);
        visit("mpCollectDialogDatabases", mpCollectDialogDatabases != nullptr);
        visit("mpPlayVoice", mpPlayVoice != nullptr);
        visit("mpGetVoiceLength", mpGetVoiceLength != nullptr);
        visit("mpGetDialogInstanceID", mpGetDialogInstanceID != nullptr);
        visit("mpGetDlgInstanceID", mpGetDlgInstanceID != nullptr);
        visit("mpActorToAgent", mpActorToAgent != nullptr);
        visit("mpReadSilentDirection", mpReadSilentDirection != nullptr);
        visit("mpIsActionActor", mpIsActionActor != nullptr);
        visit("mpExchangeFinished", mpExchangeFinished != nullptr);
        visit("mpIsUnspokenDialogInstance", mpIsUnspokenDialogInstance != nullptr);
        visit("mpBindTextDialogFileKey", mpBindTextDialogFileKey != nullptr);
        visit("mpAddTextDialogFileKey", mpAddTextDialogFileKey != nullptr);
        visit("mpFindDialogText", mpFindDialogText != nullptr);
        visit("mpBindTextDlgFileKey", mpBindTextDlgFileKey != nullptr);
        visit("mpAddTextDlgFileKey", mpAddTextDlgFileKey != nullptr);
        visit("mpFindDlgNodeText", mpFindDlgNodeText != nullptr);
        visit("mpFindDatabaseOwner", mpFindDatabaseOwner != nullptr);
    }
};
static_assert(sizeof(LanguageHooks) == 19 * sizeof(void (*)()), "a new hook needs its line in ForEach");

const LanguageHooks& GetLanguageHooks();
// Replaces every hook at once. Install<Lib>Hooks() only (tests excepted).
void SetLanguageHooks(const LanguageHooks& hooks);

// Makes the language types the engine registers known to the registry: LanguageRes (found
// by its extension "lang"), LanguageDB ("landb"), LanguageDatabase ("langdb"), LanguageResProxy,
// Map<int,LanguageResource>, the handles and locks of both line records, Subtitle, InstanceID,
// Range and TextAlignmentType. Calling it again changes nothing.
void RegisterLanguageTypes();

// What language answers for app: the language names and the "Game Language" callbacks.
void InstallLanguageHooks();
