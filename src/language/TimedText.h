#pragma once

#include "chore/Chore.h"
#include "containers/DCArray.h"
#include "containers/Ptr.h"
#include "core/Periodic.h"
#include "core/String.h"
#include "language/LanguageResource.h"
#include "playback/PlaybackController.h"
#include "resources/Handle.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class Subtitle;

// One exchange of the classic dialog as a timed text plays it: its lines in order, each with the
// actor who speaks it and its line record (null: the line has none). The classic dialog fills
// it; the timed text copies what it needs, the records included: they live in the game language
// database, which may be released or switched while the lines play.
struct TimedTextExchange {
    struct Line {
        String mActor;
        LanguageResource* mpResource = nullptr;
    };
    std::vector<Line> mLines;
};

// Plays the lines of one classic exchange for one dialog instance, one after another: each as a
// subtitle on a line controller that lasts its voice's length, or its visible text's length
// ("Timed Text Seconds Per Letter" a byte, at least "Timed Text Min Seconds"), with its voice and
// its animation on the speaker. Lines of action actors are skipped. In chore mode (process-wide,
// UseCreateChores) one generated chore with a lane per line replaces the line-by-line play.
//
// When the last line is over the dialog instance is told (LanguageHooks::mpExchangeFinished) and
// the text is done; DialogUI deletes it in its next periodic call. Main thread only.
class TimedText : public Periodic {
public:
    static constexpr int kChorePriority = 9900;
    // The object data name of the generated chore on the chore controller.
    static constexpr const char* kChoreDataName = "TimedText-generated chore";

    // The mode switch: set by the script function, never cleared by it; clear at start.
    static void UseCreateChores();
    static bool IsChoreMode();
    // Clears the switch, for tests: the game itself never clears it.
    static void ResetMode();

    // Reads the mode. Text mode queues the lines for the first periodic call. Chore mode plays
    // the generated chore; when it cannot be had (no exchange, no controller, no instance) the
    // exchange is over at once: the dialog instance is told and the text is done.
    TimedText(int dialogInstanceId, const TimedTextExchange* exchange);
    // Takes its callbacks off both controllers, deletes the subtitle, lets go of the generated
    // chore's self-handle and unlinks from the periodic list.
    ~TimedText() override;

    // Once per frame: when the current line (or the chore) is over, the next line starts or the
    // text finishes.
    void PeriodicCall() override;
    // Drops the lines not yet started; the next advance finishes the text.
    void Stop();
    // What DialogUI::StopTimedTexts does to each text: the subtitle to its end, the chore
    // controller killed (chore mode), the remaining lines dropped.
    void StopPlayback();

    // An unnamed chore in the object cache for the exchange, its own self-handle: one lane per
    // line that has a record (action actors' lines skipped), each on the agent that speaks it
    // (LanguageHooks::mpActorToAgent) for the line's duration, one after another, so that the
    // lines' subtitles, lip sync and voices play; its length is theirs together. A null handle
    // without an exchange or when the cache gives no record.
    static Handle<Chore> MakeExchangeChore(const TimedTextExchange* exchange);

    int GetDialogInstanceID() const { return mDialogInstanceID; }
    bool IsDone() const { return mbDone; }
    int GetLineCount() const { return mLineCount; }
    int GetRemainingLineCount() const { return static_cast<int>(mLines.size()); }
    int GetFirstTextLine() const { return mFirstTextLine; }
    int GetLastTextLine() const { return mLastTextLine; }
    PlaybackController* GetLineController() const { return mpLineController.Get(); }
    PlaybackController* GetChoreController() const { return mpChoreController.Get(); }
    Subtitle* GetSubtitle() const { return mpSubtitle; }

private:
    void StartChore(const TimedTextExchange* exchange);
    void QueueLines(const TimedTextExchange* exchange);
    void StartNextLine();
    void Finish();
    void OnControllerKilled(PlaybackController* controller);
    void ReplaceSubtitle();

    Ptr<PlaybackController> mpLineController;
    Subtitle* mpSubtitle = nullptr; // owned
    // Copies of the queued lines' records, first to play at the front; null for a line without
    // one.
    std::deque<std::unique_ptr<LanguageResource>> mLines;
    std::int32_t mLineCount = 0;
    bool mbAdvance = false;
    std::int32_t mDialogInstanceID = -1;
    std::int32_t mFirstTextLine = -1;
    std::int32_t mLastTextLine = -1;
    bool mbDone = false;
    Ptr<PlaybackController> mpChoreController;
    // Keeps the generated chore's record while the controller owns the chore.
    Handle<Chore> mhChore;
};
