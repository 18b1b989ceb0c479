#pragma once

#include "core/UID.h"

#include <functional>
#include <map>
#include <vector>

// Notices of the platform that interrupt play, and the queue of calls deferred to the start of
// the next engine frame. This platform has no concrete message kind and no collection: only the
// pending queue runs here; the two bases are what a platform that has them builds on.
//
// Main thread only.

// The deferred calls, each under a fresh id. The engine frame runs and empties it once per
// frame (the row eEngineStepProcessSystemMessages).
class PendingSystemMessages : public UID::Generator {
public:
    using Call = std::function<void()>;

    // The process's queue: it outlives engine restarts, and its ids keep counting across them.
    static PendingSystemMessages& Get();

    // The new call's id.
    int Add(Call call);
    // Runs every pending call in the order added; a call added meanwhile runs in the same pass.
    // Then the queue is empty.
    void Process();
    int GetPendingCount() const { return static_cast<int>(mPendingIds.size()); }

private:
    std::map<int, Call> mCalls;
    std::vector<int> mPendingIds;
};

// One system message: texts by integer key and its display settings. The concrete kind supplies
// what showing and closing mean.
class SystemMessageBase {
public:
    // The key of the message's own copy of its default text.
    static constexpr int kDefaultTextKey = 999999;

    SystemMessageBase() = default;
    SystemMessageBase(int id, int kind, float duration, bool flag);
    virtual ~SystemMessageBase();
    SystemMessageBase(const SystemMessageBase&) = delete;
    SystemMessageBase& operator=(const SystemMessageBase&) = delete;

    // Keeps the pointer, not a copy: the text must outlive the message.
    void SetText(int key, const char* text);
    const char* GetText(int key) const;
    // Keeps a copy, replacing the previous one.
    void SetDefaultText(const char* text);
    // Null without one.
    const char* GetDefaultText() const;
    void ClearDefaultText();

    int GetMessageID() const { return mMessageID; }
    void SetMessageID(int id) { mMessageID = id; }

    // Closes the message while it is shown; the collection calls it when another is shown.
    virtual void Close() = 0;

protected:
    std::map<int, const char*> mTexts;
    // Nothing on this platform reads these three.
    int mKind = 1;
    float mDuration = 5.0f;
    int mMessageID = -1;
    bool mbFlag = true;
};

// A platform's messages by id (owned), and the ids shown now, first shown first.
class SystemMessageCollectionBase {
public:
    SystemMessageCollectionBase() = default;
    virtual ~SystemMessageCollectionBase();
    SystemMessageCollectionBase(const SystemMessageCollectionBase&) = delete;
    SystemMessageCollectionBase& operator=(const SystemMessageCollectionBase&) = delete;

    bool Has(int id) const;
    // Null when unknown.
    SystemMessageBase* Find(int id) const;
    // The id must be known.
    SystemMessageBase* Get(int id) const;
    // Makes the message through CreateMessage when the id is new; null when that fails.
    SystemMessageBase* GetOrCreate(int id);
    // Already shown: its index, and nothing closes. Otherwise every shown message is closed, in
    // order, and the id becomes the only one shown (index 0).
    int Show(int id);
    // Drops every occurrence from the shown list, closing nothing.
    void Remove(int id);
    // The first shown id, -1 when none is.
    int GetFront() const;
    // Empties the shown list, closing nothing.
    virtual void ClearShown() { mShown.clear(); }
    void ClearAllDefaultTexts();
    const std::vector<int>& GetShown() const { return mShown; }

protected:
    // A new message of the concrete kind.
    virtual SystemMessageBase* CreateMessage() = 0;

private:
    std::map<int, SystemMessageBase*> mMessages;
    std::vector<int> mShown;
};

// The engine step of the frame: PendingSystemMessages::Get().Process().
void ProcessPendingSystemMessages();
