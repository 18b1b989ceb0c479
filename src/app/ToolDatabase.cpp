#include "app/ToolDatabase.h"

#include "app/AppHooks.h"
#include "app/DefaultPropertyFile.h"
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
    return WriteDefaultPropertyFile(
        FileSysBase::kRootTool, "tool folder", "Preferences\\", kToolDatabasePrefsFile,
        [](PropertySet& set) { set.SetKeyValue<bool>(Symbol(kSqlUseOnlyLocalDatabaseKey), true, true); });
}
