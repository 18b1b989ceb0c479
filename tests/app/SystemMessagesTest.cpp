// The deferred calls of the engine frame, and the shown list of a message collection.
#include "app/SystemMessages.h"
#include "app/EngineSteps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PendingSystemMessages, CallsRunOnceInOrderAndACallAddedMeanwhileRunsInTheSamePass) {
    PendingSystemMessages& queue = PendingSystemMessages::Get();
    queue.Process();
    std::vector<std::string> ran;
    const int first = queue.Add([&] { ran.push_back("first"); });
    const int second = queue.Add([&] {
        ran.push_back("second");
        queue.Add([&] { ran.push_back("added while processing"); });
    });
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(queue.GetPendingCount(), 2);

    // The frame's row is the queue's processing.
    RunEngineStep(eEngineStepProcessSystemMessages);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "added while processing"}));
    EXPECT_EQ(queue.GetPendingCount(), 0);

    // Nothing pending: nothing runs again, and ids keep counting.
    queue.Process();
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_EQ(queue.Add([] {}), second + 2);
    queue.Process();
}

// A message that records its closing.
class RecordedMessage final : public SystemMessageBase {
public:
    explicit RecordedMessage(std::vector<int>* closed) : mpClosed(closed) {}
    void Close() override { mpClosed->push_back(GetMessageID()); }

private:
    std::vector<int>* mpClosed;
};

class RecordedCollection final : public SystemMessageCollectionBase {
public:
    std::vector<int> mClosed;

protected:
    SystemMessageBase* CreateMessage() override { return new RecordedMessage(&mClosed); }
};

TEST(SystemMessageCollection, ShowingAShownMessageGivesItsIndexAndAnotherClosesTheShownOne) {
    RecordedCollection messages;
    EXPECT_EQ(messages.GetFront(), -1);
    for (int id : {5, 6, 7})
        ASSERT_EQ(messages.GetOrCreate(id)->GetMessageID(), id);
    EXPECT_EQ(messages.GetOrCreate(5), messages.Find(5));
    EXPECT_EQ(messages.Find(8), nullptr);

    EXPECT_EQ(messages.Show(5), 0);
    EXPECT_EQ(messages.Show(5), 0);
    EXPECT_TRUE(messages.mClosed.empty());

    EXPECT_EQ(messages.Show(6), 0);
    EXPECT_EQ(messages.mClosed, (std::vector<int>{5}));
    EXPECT_EQ(messages.GetShown(), (std::vector<int>{6}));
    messages.Remove(6);
    EXPECT_EQ(messages.GetFront(), -1);
    EXPECT_EQ(messages.Show(7), 0);
    EXPECT_EQ(messages.mClosed, (std::vector<int>{5}));
    EXPECT_EQ(messages.GetFront(), 7);

    // Clearing and removing close nothing.
    messages.mClosed.clear();
    messages.ClearShown();
    EXPECT_EQ(messages.GetFront(), -1);
    EXPECT_TRUE(messages.mClosed.empty());
}

TEST(SystemMessageBase, TheDefaultTextIsTheMessagesOwnCopy) {
    RecordedCollection messages;
    SystemMessageBase* message = messages.GetOrCreate(1);
    std::string text = "first";
    message->SetDefaultText(text.c_str());
    text = "changed";
    EXPECT_STREQ(message->GetDefaultText(), "first");
    message->SetDefaultText("second");
    EXPECT_STREQ(message->GetDefaultText(), "second");
    message->ClearDefaultText();
    EXPECT_EQ(message->GetDefaultText(), nullptr);

    // A text given by key is kept as given; one given under the default key is copied, so the
    // message never frees what it does not own.
    static const char kLine[] = "line";
    message->SetText(3, kLine);
    EXPECT_EQ(message->GetText(3), kLine);
    std::string borrowed = "borrowed";
    message->SetText(SystemMessageBase::kDefaultTextKey, borrowed.c_str());
    EXPECT_NE(message->GetDefaultText(), borrowed.c_str());
    EXPECT_STREQ(message->GetDefaultText(), "borrowed");
    messages.ClearAllDefaultTexts();
    EXPECT_EQ(message->GetDefaultText(), nullptr);
}

} // namespace
