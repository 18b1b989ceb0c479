#include "app/ToolDatabase.h"

#include "app/AppHooks.h"
#include "core/Console.h"
#include "core/Symbol.h"
#include "meta/MetaClassDescription_Typed.h"
#include "meta/MetaSerialize.h"
#include "meta/MetaStream.h"
#include "propertyset/PropertySet.h"
#include "resources/FileSysBase.h"

namespace {

bool IsDlg20SystemEnabled() {
    const auto enabled = GetAppHooks().mpIsDlg20SystemEnabled;
    return enabled != nullptr && enabled();
}

} // namespace

String ToolDatabaseState::GetTableKey(int table, int position) const {
    if (table < 0 || table > 1 || position < 0)
        return String();
    const Map<String, int>& map = mTables[table];
    if (static_cast<std::size_t>(position) >= map.size())
        return String();
    auto it = map.begin();
    std::advance(it, position);
    return it->first;
}

ToolDatabaseState& GetToolDatabaseState() {
    static ToolDatabaseState state;
    return state;
}

void ResetToolDatabaseState() {
    if (IsDlg20SystemEnabled())
        return;
    ToolDatabaseState& state = GetToolDatabaseState();
    state.mRowCount = 0;
    state.mColumnCount = 0;
    state.mTexts[0].clear();
    state.mTexts[1].clear();
    state.mStatus = -1;
    if (state.mQueryBuffer.empty())
        state.mQueryBuffer.assign(ToolDatabaseState::kQueryBufferSize, '\0');
    if (state.mResultBuffer.empty())
        state.mResultBuffer.assign(ToolDatabaseState::kResultBufferSize, '\0');
}

void ReleaseToolDatabaseState() {
    if (IsDlg20SystemEnabled())
        return;
    ToolDatabaseState& state = GetToolDatabaseState();
    std::vector<char>().swap(state.mQueryBuffer);
    std::vector<char>().swap(state.mResultBuffer);
}

void EscapeSqlQuotes(const String& in, String& out) {
    String escaped;
    for (char c : in) {
        if (c == '\0' || escaped.size() >= kEscapeSqlQuotesLimit)
            break;
        escaped += c;
        if (c == '\'')
            escaped += '\'';
    }
    out = escaped;
}

bool MatchesNameFilter(const String& name, const String& filterList) {
    if (filterList.empty())
        return true;
    bool matches = false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = filterList.find(';', start);
        String element = filterList.substr(start, end == String::npos ? String::npos : end - start);
        if (element.empty())
            return matches;
        // The first character is read from the list: gcc 12 at -O2 with ThreadSanitizer takes
        // element's first byte for uninitialised (-Wmaybe-uninitialized, a false positive).
        const bool exclusion = filterList[start] == '-';
        if (exclusion)
            element.erase(0, 1);
        if ((String("*") + element + "*").WildcardMatch(name)) {
            if (exclusion)
                return false;
            matches = true;
        }
        if (end == String::npos)
            return matches;
        start = end + 1;
    }
}

bool WriteToolDatabasePrefs() {
    FileSysBase* fileSystem = FileSysBase::Get();
    if (fileSystem == nullptr || fileSystem->GetDirectory(FileSysBase::kRootTool) == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: there is no tool folder to hold \"%s\"\n",
                   kToolDatabasePrefsFile);
        return false;
    }
    const String folderPath = fileSystem->GetDirectoryPath(FileSysBase::kRootTool) + "Preferences\\";
    FileSys_Directory* folder = fileSystem->CreateDirectory(folderPath);
    if (folder == nullptr) {
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: the folder \"%s\" cannot be made; \"%s\" is not written\n",
                   folderPath.c_str(), kToolDatabasePrefsFile);
        return false;
    }
    if (folder->HasFile(kToolDatabasePrefsFile))
        folder->SetFileAccess(kToolDatabasePrefsFile,
                              FileSys_Directory::kAccessWritable | FileSys_Directory::kAccessReadable);

    bool written = false;
    MetaStream stream;
    if (stream.Open(folderPath + kToolDatabasePrefsFile, MetaStream::eModeWrite)) {
        PropertySet set;
        set.SetKeyValue<bool>(Symbol(kSqlUseOnlyLocalDatabaseKey), true, true);
        if (Meta::PerformSerialize(&set, GetMetaClassDescription<PropertySet>(), nullptr, stream) == eMetaOp_Fail ||
            stream.HasFailed())
            stream.Abandon();
        else
            written = stream.Close();
    }
    if (folder->HasFile(kToolDatabasePrefsFile))
        folder->SetFileAccess(kToolDatabasePrefsFile, FileSys_Directory::kAccessReadable);
    if (!written)
        ConsoleLog(ConsoleLevel::kMessage, nullptr, "Error: \"%s\" could not be written\n", kToolDatabasePrefsFile);
    return written;
}
