#pragma once

#include "containers/Map.h"
#include "core/String.h"

#include <cstdint>
#include <vector>

// The settings and helpers of the authoring tools' database connection. The database client
// itself is not part of the runtime: no connection is ever opened and nothing fills the counts,
// texts or tables below. At run time only the preference "SQL Use Only Local Database" matters
// (GameEngine::UseOnlyLocalDatabase). No password is stored or logged by any of this.
//
// Main thread only.

// Preference key names of the connection.
constexpr const char* kSqlDatabaseNameKey = "SQL Database Name";
constexpr const char* kSqlUserNameKey = "SQL User Name";
constexpr const char* kSqlPasswordKey = "SQL Password";
constexpr const char* kSqlPortKey = "SQL Port";
constexpr const char* kSqlServerNameKey = "SQL Server Name";
constexpr const char* kSqlUseOnlyLocalDatabaseKey = "SQL Use Only Local Database";
constexpr const char* kSshTunnelUsernameKey = "SSH Tunnel Username";
constexpr const char* kSshTunnelPasswordKey = "SSH Tunnel Password";
constexpr const char* kSshTunnelHostKey = "SSH Tunnel Host";
constexpr const char* kSshDefaultTunnelHost = "localhost";
constexpr const char* kSshTunnelingEnabledKey = "SSH Tunneling Enabled";
constexpr const char* kSshTunneledServerNameKey = "SSH Tunneled Server Name";
// The database the tools use when none is set; not written anywhere.
constexpr const char* kSqlDefaultDatabaseName = "production";

// The tool preference file WriteToolDatabasePrefs writes, in the tool folder's "Preferences".
constexpr const char* kToolDatabasePrefsFile = "tool_sql.prop";

// The connection's state between a reset and a release.
struct ToolDatabaseState {
    static constexpr std::size_t kQueryBufferSize = 4096;
    static constexpr std::size_t kResultBufferSize = 8192;

    int32_t mRowCount = 0;
    int32_t mColumnCount = 0;
    String mTexts[2];
    // -1 after a reset.
    int32_t mStatus = 0;
    // Empty until a reset, emptied by a release.
    std::vector<char> mQueryBuffer;
    std::vector<char> mResultBuffer;
    Map<String, int> mTables[2];

    // The key at the position in key order; empty past the end.
    String GetTableKey(int table, int position) const;
};
ToolDatabaseState& GetToolDatabaseState();

// Nothing while the Dialog 2.0 system is on; otherwise zero counts, empty texts, status -1, and
// the query and result buffers made when missing.
void ResetToolDatabaseState();
// Nothing while the Dialog 2.0 system is on; otherwise frees the buffers.
void ReleaseToolDatabaseState();

// Copies in into out with every single quote doubled, stopping at the end of the input (or its
// first zero byte) or once 4094 characters are written, so at most 4095 come out; the rest is
// dropped without notice. Works in the caller's strings only (in and out may be the same).
constexpr std::size_t kEscapeSqlQuotesLimit = 4094;
void EscapeSqlQuotes(const String& in, String& out);

// filterList is elements separated by ';': a name matches when some element occurs in it
// (ignoring case, '?' being any character but '.') and no element beginning with '-' (an
// exclusion, without its '-') occurs in it before the list or an empty element ends it. An
// empty list matches everything; a list of exclusions only matches nothing.
bool MatchesNameFilter(const String& name, const String& filterList);

// Writes "tool_sql.prop" with "SQL Use Only Local Database" true to the tool folder's
// "Preferences" folder (made when missing), writable for the write and read-only afterwards.
// False, with a console line, when there is no tool folder or the file cannot be written.
bool WriteToolDatabasePrefs();
