#include "app/Platform.h"

#include "app/Platform_PC.h"
#include "core/Console.h"
#include "core/Symbol.h"
#include "platform/DebugOutput.h"
#include "platform/PlatformProcess.h"

#include <array>
#include <cstdarg>
#include <cstdio>

namespace {

Platform* gpPlatform = nullptr;

// The platform preferences, process-wide; each platform construction resets them.
struct PlatformPrefs {
    String mSaveGameFilePrefix = "KRG";
    std::array<String, Platform::kLanguageCount> mTitles{String("Quillfen Games")};
    std::array<String, Platform::kLanguageCount> mSubtitles;
    std::array<String, Platform::kLanguageCount> mDescriptions;
    int32_t mSaveGameSize = Platform::kDefaultSaveGameSize;
    bool mbRequireSignIn = false;
    Handle<Z4Texture> mResetTexture;
};

// Never destroyed: the reset texture's handle must not be released at exit, after its pool.
PlatformPrefs& Prefs() {
    static PlatformPrefs& prefs = *new PlatformPrefs();
    return prefs;
}

bool IsLanguageIndex(int32_t index) {
    return index >= 0 && index < Platform::kLanguageCount;
}

} // namespace

const char* GetPlatformKindName(int32_t kind) {
    static constexpr const char* kNames[] = {"None", "All", "PC", "Wii", "Xbox", "PS3", "Mac", "iPhone"};
    if (kind < 0 || kind >= static_cast<int32_t>(sizeof kNames / sizeof kNames[0]))
        return "Unknown";
    return kNames[kind];
}

Platform::Platform() {
    Prefs() = PlatformPrefs();
}

Platform::~Platform() {
    // The texture's record belongs to this cycle's cache.
    Prefs().mResetTexture = Handle<Z4Texture>();
}

void Platform::GetProcessorCount(int32_t& /*out*/) {}

bool Platform::IsInternetAvailable() {
    return false;
}

void Platform::RequestSignIn(bool /*signIn*/, const Ptr<ScriptObject>& /*thread*/) {}

bool Platform::IsUserSignedIn() {
    return true;
}

void Platform::SetStorageAccessActive(bool /*active*/) {}

bool Platform::OpenURL(const String& /*target*/) {
    return false;
}

void Platform::OpenStore() {}
void Platform::RequestRestart() {}
void Platform::Update() {}
void Platform::FatalError(int32_t /*code*/) {}

bool Platform::IsSystemPaused() {
    return false;
}

void Platform::GetOSDescription(String& out) {
    out.clear();
}

void Platform::GetCPUDescription(String& out) {
    out.clear();
}

void Platform::GetGPUDescription(String& out) {
    out.clear();
}

int32_t Platform::GetSystemLanguage() {
    return 0;
}

void Platform::GetLanguageName(String& out) {
    out = GetLanguageNameForIndex(GetSystemLanguage());
}

bool Platform::VerifyParentalAccess() {
    return true;
}

bool Platform::IsRunningFromPack() {
    return true;
}

bool Platform::IsKeyPressed(int32_t /*keyCode*/) {
    return false;
}

bool Platform::SetRegistryValue(const String& /*key*/, const String& /*name*/, int32_t /*value*/) {
    return false;
}

bool Platform::SetRegistryValue(const String& /*key*/, const String& /*name*/, const String& /*value*/) {
    return false;
}

bool Platform::GetRegistryValue(const String& /*key*/, const String& /*name*/, String& /*out*/) {
    return false;
}

bool Platform::GetInstallValue(const String& /*name*/, String& /*out*/) {
    return false;
}

bool Platform::UnlockAchievement(const String& /*name*/) {
    return false;
}

void Platform::ResetStatsAndAchievements(bool /*achievementsToo*/) {}
void Platform::GetAchievements(const Ptr<ScriptObject>& /*thread*/) {}
void Platform::StartExternalPlatforms() {}
void Platform::ShowAchievementsUI() {}
void Platform::SetUserContext(const String& /*state*/, const String& /*context*/) {}

void Platform::GetUserDirectory(std::unique_ptr<FileSys_Directory>& out) {
    out.reset();
}

void Platform::GetGameDataDirectory(std::unique_ptr<FileSys_Directory>& out) {
    out.reset();
}

void Platform::GetProjectDirectory(std::unique_ptr<FileSys_Directory>& out) {
    out.reset();
}

void Platform::GetToolDirectory(std::unique_ptr<FileSys_Directory>& out) {
    out.reset();
}

bool Platform::BeginSaveGame() {
    return true;
}

bool Platform::EndSaveGame() {
    return true;
}

void Platform::StoreGamePrefs(PropertySet* /*gamePrefs*/) {}
void Platform::DebugPrintAt(float /*x*/, float /*y*/, float /*scale*/, int32_t /*color*/, const char* /*text*/) {}
void Platform::DebugOutput(const char* /*text*/) {}

int32_t Platform::ReportAssert(const char* /*title*/, int32_t /*value1*/, int32_t /*value2*/, const char* /*text*/) {
    return 1;
}

void Platform::OnPlatformPrefsLoaded(Handle<PropertySet>& /*prefs*/) {}

void Platform::Create(const String& startFolder) {
    if (gpPlatform != nullptr)
        return;
    // Stored before the job manager exists: making it asks the platform for the processors.
    gpPlatform = new Platform_PC(startFolder);
    int32_t processors = 1;
    gpPlatform->GetProcessorCount(processors);
    gpPlatform->mpJobManager = std::make_shared<JobManager_Async>(processors);
}

void Platform::Destroy() {
    Platform* platform = gpPlatform;
    gpPlatform = nullptr;
    delete platform;
}

Platform* GetPlatform() {
    return gpPlatform;
}

String Platform::GetLanguageNameForIndex(int32_t index) {
    static constexpr const char* kNames[kLanguageCount] = {"english",  "french", "italian",        "german", "spanish",
                                                           "japanese", "dutch",  "simple chinese", "korean"};
    return String(IsLanguageIndex(index) ? kNames[index] : kNames[0]);
}

void Platform::LoadPlatformPrefs() {
    Handle<PropertySet> handle{String(kPrefsFileName)};
    // Loads on demand when the file can be found; a record that failed once is not tried again.
    const bool present = handle.ObjectExists();
    PropertySet* set = present ? handle.GetObject() : nullptr;
    PlatformPrefs& prefs = Prefs();
    if (set != nullptr) {
        for (int32_t i = 0; i < kLanguageCount; ++i) {
            String suffix;
            if (i != 0)
                suffix = String(" ") + GetLanguageNameForIndex(i);
            Symbol title("Save Game Title");
            Symbol subtitle("Save Game Subtitle");
            Symbol description("Save Game Description");
            set->GetKeyValue<String>(title.Concat(suffix.c_str()), prefs.mTitles[static_cast<size_t>(i)], true);
            set->GetKeyValue<String>(subtitle.Concat(suffix.c_str()), prefs.mSubtitles[static_cast<size_t>(i)], true);
            set->GetKeyValue<String>(description.Concat(suffix.c_str()), prefs.mDescriptions[static_cast<size_t>(i)],
                                     true);
        }
        set->GetKeyValue<String>(Symbol("Save Game File"), prefs.mSaveGameFilePrefix, true);
        set->GetKeyValue<int32_t>(Symbol("Save Game Size"), prefs.mSaveGameSize, true);
        set->GetKeyValue<bool>(Symbol("Require Sign In"), prefs.mbRequireSignIn, true);
        set->GetKeyValue<Handle<Z4Texture>>(Symbol("Reset Texture"), prefs.mResetTexture, true);
        ConsoleLog(ConsoleLevel::kVerbose, nullptr, "Loaded %s\n", kPrefsFileName);
    } else {
        // A game without the file runs on the defaults: only a file that is there and cannot be
        // read is news outside --verbose.
        ConsoleLog(present ? ConsoleLevel::kMessage : ConsoleLevel::kDetail, nullptr,
                   "WARNING - Failed to load %s, using default values\n", kPrefsFileName);
    }
    if (gpPlatform != nullptr)
        gpPlatform->OnPlatformPrefsLoaded(handle);
}

int32_t Platform::GetSaveGameSize() {
    return Prefs().mSaveGameSize;
}

String Platform::GetSaveGameFilePrefix() {
    return Prefs().mSaveGameFilePrefix;
}

String Platform::GetSaveGameTitle(int32_t languageIndex) {
    return IsLanguageIndex(languageIndex) ? Prefs().mTitles[static_cast<size_t>(languageIndex)] : String();
}

String Platform::GetSaveGameSubtitle(int32_t languageIndex) {
    return IsLanguageIndex(languageIndex) ? Prefs().mSubtitles[static_cast<size_t>(languageIndex)] : String();
}

String Platform::GetSaveGameDescription(int32_t languageIndex) {
    return IsLanguageIndex(languageIndex) ? Prefs().mDescriptions[static_cast<size_t>(languageIndex)] : String();
}

bool Platform::GetRequireSignIn() {
    return Prefs().mbRequireSignIn;
}

Handle<Z4Texture> Platform::GetResetTexture() {
    return Prefs().mResetTexture;
}

void Platform::DebugPrintf(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (gpPlatform != nullptr)
        gpPlatform->DebugOutput(buffer);
    else
        ::DebugOutput::Write(buffer);
}

void Platform::CompleteConsoleLine() {
    ConsoleBase* console = GetConsole();
    if (console == nullptr)
        return;
    console->flush();
    if (console->GetTextBuffer().GetCurrentLine()->GetLength() > 1)
        console->PutChar('\n');
}

void Platform::EndProcess(int exitCode) {
    CompleteConsoleLine();
    PlatformProcess::ExitNow(exitCode);
}
