#pragma once

#include "containers/Ptr.h"
#include "containers/WeakPtr.h"
#include "core/LinkedList.h"
#include "core/Periodic.h"
#include "core/String.h"
#include "language/LanguageRes.h"
#include "language/LanguageResource.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "playback/Callbacks.h"
#include "playback/PlaybackController.h"
#include "resources/HandleLock.h"

#include <cstdint>

class Agent;

// The id of the dialog instance that played a line; a line's controller carries it as object
// data under "dialog_instance".
struct InstanceID {
    std::int32_t mID = -1;

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(InstanceID, "struct InstanceID");

// One line while it is shown: the controller that times it, the line record it locks (one of
// the two systems), a unique id, and the sequence the line belongs to. It draws nothing: each
// frame it watches the controller's effective contribution and, on the edges, tells scripts
// through the create and destroy callbacks (unless the line is hidden) and keeps the set of
// active sequences, whose first start and last end fire the sequence callbacks. A bound display
// agent's text is timed by the subtitle's controller.
//
// A constructed subtitle is on the list of subtitles until it is destroyed; a copy is inert
// (on no list, fires nothing). The controller reference ends when the controller is killed, so
// a subtitle attached to its own controller does not keep it alive. Main thread only.
class Subtitle : public Periodic, public ListNode<Subtitle, 0> {
public:
    // mFlags.
    static constexpr std::uint32_t kBeginsSequence = 0x1; // the line opens a subtitle sequence
    static constexpr std::uint32_t kEndsSequence = 0x2;   // the line closes one

    Subtitle();
    // The references, locks, id, agent name, sequence, flags and contribution; the copy joins
    // no list and watches no controller.
    Subtitle(const Subtitle& other);
    Subtitle& operator=(const Subtitle&) = delete;
    ~Subtitle() override;

    // Shows the line on the controller (ending a display under way first) and locks the
    // record, letting go of the other system's record. Nothing for a null controller.
    void Display(PlaybackController* controller, const Handle<LanguageResource>& line);
    void Display(PlaybackController* controller, const Handle<LanguageRes>& line);
    // Unbinds the agent, stops watching the controller, fires the destroy callbacks when the line
    // was visible and ends its sequence when it closes one.
    void EndDisplay();
    // Asks the next periodic call to move the line's timeline to its end.
    void AdvanceToEnd() { mbAdvanceToEnd = true; }
    // Binds (or with null unbinds) the agent whose text the controller times.
    void SetDisplayAgent(Agent* agent);
    Ptr<PlaybackController> GetController() const { return mpController; }

    // "Hide Subtitles"; "Is Silent" unless the root controller is a generated line chore; a
    // classic dialog instance that does not speak its item.
    bool IsHidden() const;
    // The record's text, cleaned for display, is not empty.
    bool HasText() const;
    // The line's text and speaker as written: the older record's, else the newer record's for
    // its database's active localisation; empty without a record that loads.
    String GetLineText() const;
    String GetLinePrefix() const;
    // "Enable Subtitles" of the main preferences; true without them or the key.
    static bool IsEnabled();

    void PeriodicCall() override;

    // The next id not used by a live subtitle (wrapping to 1 after the largest int).
    static int GenerateID();
    static int GetIDCounter();
    static void SetIDCounter(int next);
    static Subtitle* FindByID(int id);
    // The first with that dialog instance id whose controller contributes.
    static Subtitle* FindActiveByDlgInstanceID(int id);
    // Of the subtitles whose controller contributes, the one with the least time left (the
    // earlier on ties) is advanced to its end.
    static void AdvanceActive();
    static void BeginSequence(int id);
    static void EndSequence(int id);
    static void CallCreateCallbacks(int id);
    static void CallDestroyCallbacks(int id);
    // Empties the active-sequence set, warning when it was not empty.
    static void ResetSequences();
    static bool IsSequenceActive(const String& name);
    // EndDisplay on every subtitle.
    static void EndAll();
    // Each list is called with the subtitle id (an int).
    static Callbacks& GetCreateCallbacks();
    static Callbacks& GetDestroyCallbacks();
    static Callbacks& GetBeginSequenceCallbacks();
    static Callbacks& GetEndSequenceCallbacks();
    // Empties the four lists.
    static void ClearCallbacks();

    static int GetSubtitleCount();
    static Subtitle* GetFirstSubtitle();
    static Subtitle* GetNextSubtitle(const Subtitle* subtitle);

    static void RegisterMetaClass(MetaClassDescription* description);

    Ptr<PlaybackController> mpController;
    HandleLock<LanguageResource> mhLanguageResource;
    HandleLock<LanguageRes> mhLanguageRes;
    WeakPtr<Agent> mpDisplayAgent; // an agent lives until it is deleted, whoever refers to it
    std::int32_t mID = 0;
    std::int32_t mDlgInstanceID = -1;
    bool mbAdvanceToEnd = false;
    String mSequenceName;
    String mAgentName;
    std::uint32_t mFlags = 0;
    float mLastContribution = 0.0f;

private:
    void DisplayCommon(PlaybackController* controller);
    void StopWatching();
    void OnControllerKilled(PlaybackController* controller);
    void ServeAdvance();

    bool mbListed = false;
    bool mbWatching = false; // a kill callback on mpController is ours
};
META_TYPE_NAME(Subtitle, "class Subtitle");
