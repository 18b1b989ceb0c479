#pragma once

#include "containers/Ptr.h"
#include "core/LinkedList.h"
#include "core/String.h"
#include "language/LanguageRes.h"
#include "language/LanguageResource.h"
#include "meta/MetaClassDescription.h"
#include "meta/MetaName.h"
#include "playback/PlaybackController.h"
#include "resources/HandleLock.h"

#include <cstdint>

// The id of the dialog instance that played a line; a line's controller carries it as object
// data under "dialog_instance".
struct InstanceID {
    std::int32_t mID = -1;

    static void RegisterMetaClass(MetaClassDescription* description);
};
META_TYPE_NAME(InstanceID, "struct InstanceID");

// One line's subtitle on the controller that plays it: the controller, the line record it
// locks (one of the two systems), the speaking agent and the sequence flags. So far what playing
// a line builds; showing the text over time comes with the subtitle display.
//
// A constructed subtitle is on the list of subtitles until it is destroyed; a copy is on no
// list. The controller reference ends when the controller is killed, so a subtitle attached to
// its own controller does not keep it alive. Main thread only.
class Subtitle : public ListNode<Subtitle, 0> {
public:
    // mFlags.
    static constexpr std::uint32_t kBeginsSequence = 0x1; // the line opens a subtitle sequence
    static constexpr std::uint32_t kEndsSequence = 0x2;   // the line closes one

    Subtitle();
    // The controller reference, both locks, the agent name, the flags, index and contribution;
    // the copy joins no list.
    Subtitle(const Subtitle& other);
    Subtitle& operator=(const Subtitle&) = delete;
    ~Subtitle();

    // Binds the controller and locks the record, letting go of the other system's record.
    void SetLanguageResource(PlaybackController* controller, const Handle<LanguageResource>& line);
    void SetLanguageRes(PlaybackController* controller, const Handle<LanguageRes>& line);

    // Moves the controller to the end of the line (its length); nothing without a controller.
    void AdvanceToEnd();

    static int GetSubtitleCount();
    static Subtitle* GetFirstSubtitle();
    static Subtitle* GetNextSubtitle(const Subtitle* subtitle);

    static void RegisterMetaClass(MetaClassDescription* description);

    Ptr<PlaybackController> mpController;
    HandleLock<LanguageResource> mhLanguageResource;
    HandleLock<LanguageRes> mhLanguageRes;
    std::int32_t mIndex = -1;
    String mAgentName;
    std::uint32_t mFlags = 0;
    float mLastContribution = 0.0f;

private:
    void BindController(PlaybackController* controller);
    void OnControllerKilled(PlaybackController* controller);

    bool mbListed = false;
    bool mbWatching = false; // a kill callback on mpController is ours
};
META_TYPE_NAME(Subtitle, "class Subtitle");
