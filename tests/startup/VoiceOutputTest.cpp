// The real executable speaks a dialog's line, classic or Dialog 2.0: the sample game's window and
// platform preferences and its room, a language database of one line of the lamp's with a voice
// file, an actor map that gives the lamp's lines to its agent, and a boot script that plays the
// line. SDL's disk driver keeps what the mixer sent to the device.
#include "StartupTestPaths.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogResource.h"
#include "dlg/data/Dlg.h"
#include "dlg/data/DlgFolder.h"
#include "dlg/data/DlgFolderChild.h"
#include "dlg/data/DlgNodeExchange.h"
#include "dlg/data/DlgNodeExit.h"
#include "dlg/data/DlgNodeStart.h"
#include "language/ActorAgentMapper.h"
#include "language/LanguageDatabase.h"
#include "language/LanguageNames.h"
#include "language/LanguageRes.h"
#include "media/SoundData.h"
#include "propertyset/PropertySet.h"
#include "resources/ObjCacheMgr.h"
#include "startup/Startup.h"
#include "testsupport/ObjectStreams.h"
#include "testsupport/TestTempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kVoiceRate = 22050;
constexpr float kVoiceSeconds = 0.6f;
// The output the disk driver writes: 16-bit stereo at the mixer's rate.
constexpr int kOutputRate = 44100;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A mono 16-bit WAV file: a 330 Hz tone at half scale.
std::string ToneWav(float seconds) {
    const auto frames = static_cast<std::uint32_t>(seconds * kVoiceRate);
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    bytes += "RIFF";
    put(36 + frames * 2, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(kVoiceRate, 4);
    put(kVoiceRate * 2, 4);
    put(2, 2);
    put(16, 2);
    bytes += "data";
    put(frames * 2, 4);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * 3.14159265358979 * 330.0 * i / kVoiceRate;
        put(static_cast<std::uint16_t>(static_cast<std::int16_t>(16000.0 * std::sin(phase))), 2);
    }
    return bytes;
}

// A classic dialog "speak" whose start branch enters with one item: one exchange of line 2.
std::string SpeakDialogBytes() {
    return StoredFileBytes<DialogResource>([](DialogResource& resource) {
        DialogDialog* dialog = nullptr;
        resource.NewDialog(String("speak"), &dialog);
        DialogBranch* start = dialog->GetBranch(0).Get();
        DialogItem* item = nullptr;
        start->mEnterItems.Add(resource.NewItem(&item));
        item->mName = "greet";
        DialogExchange* exchange = nullptr;
        item->mExchanges.Add(resource.NewExchange(&exchange));
        DialogLine* line = nullptr;
        exchange->mElems.Add({resource.NewLine(&line), DialogExchange::ExchangeElem::eLine});
        line->mLangResProxy.mLangID = 2;
    });
}

// The game language database: line 2, the lamp's greeting (28 letters), voiced by "2.wav".
std::string GreetingDatabaseBytes() {
    ObjCacheMgr cache; // the voice is named through a cache
    return StoredFileBytes<LanguageDatabase>([](LanguageDatabase& database) {
        LanguageResource& line = database.mLanguageResources[2];
        line.SetId(2);
        line.SetPrefix(String("LAMP"));
        line.SetText(String("Good evening, I am the lamp."));
        line.SetVoiceData(Handle<SoundData>(String("2.wav")));
        line.SetNoAnim(true);
    });
}

// The id of the lamp's line in the Dialog 2.0 document, and so its voice "4198401.wav".
constexpr std::uint32_t kDlgLineID = 4198401;

// A Dialog 2.0 document "voice.dlog": start, then an exchange of one line of the lamp (no
// authored chore), then an exit; the line in the document's own language database.
std::string SpeakDlogBytes() {
    const auto id = [](const char* name) { return DlgObjID(Symbol(name)); };
    const auto link = [&](DlgNode* node, const char* name, const char* prev, const char* next, bool first) {
        node->mDlgObjID = id(name);
        node->mName = Symbol(name);
        node->mPrev.mDlgObjID = prev != nullptr ? id(prev) : DlgObjID::kNullID;
        node->mNext.mDlgObjID = next != nullptr ? id(next) : DlgObjID::kNullID;
        if (first)
            node->mFlags.Set(DlgNode::eFirstInChain);
        node->Initialize();
        return node;
    };
    return StoredFileBytes<Dlg>([&](Dlg& dlg) {
        dlg.mName = "voice.dlog";
        LanguageRes& record = dlg.mLangDB.mLanguageResources[kDlgLineID];
        record.mID = kDlgLineID;
        LocalizeInfo english;
        english.SetLanguage(static_cast<std::uint8_t>(LanguageNameToNumber(String("english"))));
        LanguageResLocal* local = record.GetOrAddLocal(english, true);
        local->mPrefix = "LAMP";
        local->mText = "Good evening, my friend, good evening.";
        auto* folder = new DlgFolder();
        folder->mDlgObjID = id("main");
        folder->mName = Symbol("main");
        auto* head = new DlgFolderChild();
        head->mDlgObjID = id("main chain");
        head->mLink.mDlgObjID = id("start");
        folder->AddChild(head);
        dlg.AddFolder(folder);
        dlg.AddNode(link(new DlgNodeStart(), "start", "main chain", "speak", true));
        auto* exchange = static_cast<DlgNodeExchange*>(link(new DlgNodeExchange(), "speak", "start", "exit", false));
        DlgLine* line = exchange->GetLineCollection().AddLine();
        line->mLangResProxy.mID = kDlgLineID;
        DlgNodeExchange::Entry* entry = exchange->mEntries.AddNewElement();
        entry->mID = line->miUniqueID;
        entry->mType = DlgNodeExchange::Entry::eLine;
        dlg.AddNode(exchange);
        dlg.AddNode(link(new DlgNodeExit(), "exit", "speak", nullptr, false));
        dlg.RebuildTables();
    });
}

// Seconds of the longest stretch of the output in which no 10 ms goes by without a sample
// above the threshold: how long a sound was heard.
double LongestSound(const std::string& pcm, int threshold) {
    const std::size_t frames = pcm.size() / 4;
    const std::size_t gap = kOutputRate / 100;
    std::size_t best = 0;
    std::size_t start = 0;
    std::size_t last = 0;
    bool inSound = false;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto left = static_cast<std::int16_t>(static_cast<std::uint8_t>(pcm[4 * i]) |
                                                    (static_cast<std::uint8_t>(pcm[4 * i + 1]) << 8));
        if (std::abs(static_cast<int>(left)) <= threshold)
            continue;
        if (!inSound || i - last > gap) {
            start = i;
            inSound = true;
        }
        last = i;
        best = std::max(best, last - start);
    }
    return static_cast<double>(best) / kOutputRate;
}

class VoiceOutputTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(Data() + "/Localized/english");
        std::filesystem::create_directories(mFolder / "home");
        // Not the sample's general preferences: they switch Dialog 2.0 on, which stills the classic
        // dialogs.
        for (const char* name : {"prefs_gamewindow.prop", "prefs_platform.prop", "demo_room.scene"})
            Write(name, ReadFile(StartupSourceDir() + "/samples/demo/" + name));
        Startup::InstallAll(); // the writers of the files below
        Write("english.langdb", GreetingDatabaseBytes());
        // The lamp's lines are spoken by the agent Lamp of the room.
        Write("prefs_actors.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
                  set.SetKeyValue<String>(Symbol("Actor to Agent Map"), String("voice.aam"), true);
              }));
        Write("voice.aam", StoredFileBytes<ActorAgentMapper>([](ActorAgentMapper& map) {
                  map.mActorAgentMap.SetKeyValue<String>(Symbol("LAMP"), String("Lamp"), true);
              }));
        Write("voice.dlg", SpeakDialogBytes());
        Write("2.wav", ToneWav(kVoiceSeconds));
    }

    // The boot script: opens the room, then plays the dialog "speak", with the mode's set-up
    // first; quits a second after the dialog ended (the device file must hold more than a second
    // of sound, written as the wall clock runs).
    void WriteBoot(const std::string& setUp) {
        Write("_boot.lua", setUp +
                               "local begun = 0\n"
                               "function OnExchangeBegin(id) begun = GetTotalTime() end\n"
                               "function OnExchangeEnd(id)\n"
                               "  print(string.format('The exchange lasted %.2f seconds', GetTotalTime() - begun))\n"
                               "end\n"
                               "DialogUISetExchangeBeginCallback('OnExchangeBegin')\n"
                               "DialogUISetExchangeEndCallback('OnExchangeEnd')\n"
                               "function Speak()\n"
                               "  local talk = DialogRun('voice', 'speak')\n"
                               "  ThreadStart(function()\n"
                               "    DialogWait(talk)\n"
                               "    Sleep(1.0)\n"
                               "    EngineQuit()\n"
                               "  end)\n"
                               "end\n"
                               "SceneOpen('demo_room', 'Speak')\n");
    }

    std::string Data() const { return mFolder / "data"; }
    void Write(const std::string& name, const std::string& bytes) { mFolder.WriteFile("data/" + name, bytes); }

    // Runs the executable with a window on SDL's dummy video driver (so that sound goes to the
    // device) and the disk audio driver; its exit code.
    int Run() {
        std::filesystem::remove(Output());
        const std::string command =
            "env -u XDG_DOCUMENTS_DIR -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u DISPLAY "
            "-u WAYLAND_DISPLAY LC_ALL=C HOME='" +
            (mFolder / "home") + "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + Output() + "' '" +
            StartupExecutable() + "' --data '" + Data() + "' --fixed-step 0.02 --frames 400 > '" +
            (mFolder / "log.txt") + "' 2>&1";
        const int status = std::system(command.c_str());
        mLog = ReadFile(mFolder / "log.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() const { return mFolder / "audio.raw"; }

    TestTempFolder mFolder;
    std::string mLog;
};

} // namespace

// Line by line, and as the chore timed text generates for the exchange.
TEST_F(VoiceOutputTest, AClassicDialogLineIsHeardThroughTheDeviceForItsVoicesLength) {
    for (const char* setUp : {"", "TimedTextUseCreateChores()\n"}) {
        SCOPED_TRACE(*setUp == '\0' ? "line by line" : "as a generated chore");
        WriteBoot(setUp);
        ASSERT_EQ(Run(), 0) << mLog;
        EXPECT_EQ(mLog.find("plays silent"), std::string::npos) << mLog;
        // The line lasts its voice (0.6 s), not its text's estimate (28 letters: 2.1 s); the
        // exchange around it takes a few frames more.
        const std::string lasted = "The exchange lasted ";
        const std::size_t at = mLog.find(lasted);
        ASSERT_NE(at, std::string::npos) << mLog;
        EXPECT_NEAR(std::stod(mLog.substr(at + lasted.size())), kVoiceSeconds, 0.1) << mLog;
        const std::string pcm = ReadFile(Output());
        ASSERT_GT(pcm.size(), static_cast<std::size_t>(kOutputRate * 4)) << mLog;
        EXPECT_NEAR(LongestSound(pcm, 500), kVoiceSeconds, 0.08) << mLog;
    }
}

// A Dialog 2.0 exchange without an authored chore: its generated chore speaks the line on the
// lamp for the voice's length.
TEST_F(VoiceOutputTest, ADialogTwoExchangeLineIsHeardThroughTheDeviceForItsVoicesLength) {
    Write("dialog_system_info.prop", StoredFileBytes<PropertySet>([](PropertySet& set) {
              set.SetKeyValue<int>(Symbol("Dialog System Version"), 2, true);
          }));
    Write("voice.dlog", SpeakDlogBytes());
    Write("4198401.wav", ToneWav(kVoiceSeconds));
    Write("_boot.lua", "function Speak()\n"
                       "  local talk = DlgRun('voice', 'start')\n"
                       "  local begun = GetTotalTime()\n"
                       "  ThreadStart(function()\n"
                       "    DlgWait(talk)\n"
                       "    print(string.format('The dialog lasted %.2f seconds', GetTotalTime() - begun))\n"
                       "    Sleep(1.0)\n"
                       "    EngineQuit()\n"
                       "  end)\n"
                       "end\n"
                       "SceneOpen('demo_room', 'Speak')\n");
    ASSERT_EQ(Run(), 0) << mLog;
    EXPECT_EQ(mLog.find("plays silent"), std::string::npos) << mLog;
    // Stored node names are symbols: the log names the document, then the node by its value.
    EXPECT_NE(mLog.find("Generating temp chore for Dialog Exchange Node \"voice.dlog: "), std::string::npos) << mLog;
    // The line lasts its voice (0.6 s), not its text's estimate (38 letters: 2.85 s).
    const std::string lasted = "The dialog lasted ";
    const std::size_t at = mLog.find(lasted);
    ASSERT_NE(at, std::string::npos) << mLog;
    EXPECT_NEAR(std::stod(mLog.substr(at + lasted.size())), kVoiceSeconds, 0.1) << mLog;
    const std::string pcm = ReadFile(Output());
    ASSERT_GT(pcm.size(), static_cast<std::size_t>(kOutputRate * 4)) << mLog;
    EXPECT_NEAR(LongestSound(pcm, 500), kVoiceSeconds, 0.08) << mLog;
}
