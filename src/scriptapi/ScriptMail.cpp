// The mail family: sessions, contacts, composing and the two mailboxes. No mail store stands
// behind it on this platform: every function checks its arguments as the interface defines them
// and answers a fixed neutral result (no contacts, no e-mails, nothing sent, every change
// refused). None writes a message.
#include "app/GameEngine.h"
#include "core/String.h"
#include "resources/HandleBase.h"
#include "script/Lua.h"
#include "script/ScriptArgs.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptFamilies.h"
#include "scriptapi/ScriptFrame.h"

namespace {

constexpr int kMailNone = -1;

// The index of the text in the names, compared ignoring case; kMailNone when it is none of them.
template <int N> int MailIndexOf(const String& text, const char* const (&names)[N]) {
    for (int i = 0; i < N; ++i) {
        if (text.EqualsNoCase(String(names[i])))
            return i;
    }
    return kMailNone;
}

// Mailbox 0 and 1.
int MailMailboxOf(const String& name) {
    static const char* const kMailboxes[] = {"inbox", "outbox"};
    return MailIndexOf(name, kMailboxes);
}

// Address types 0, 1 and 2.
int MailAddressTypeOf(const String& name) {
    static const char* const kAddressTypes[] = {"public_email", "console_email", "console_app"};
    return MailIndexOf(name, kAddressTypes);
}

// The fixed answers: every change refused, every e-mail and contact absent.
int MailReturnFalse(lua_State* L) {
    lua_settop(L, 0);
    lua_pushboolean(L, 0);
    return 1;
}

int MailReturnEmptyText(lua_State* L) {
    lua_settop(L, 0);
    lua_pushstring(L, "");
    return 1;
}

int MailReturnZero(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnumber(L, 0);
    return 1;
}

int MailReturnNil(lua_State* L) {
    lua_settop(L, 0);
    lua_pushnil(L);
    return 1;
}

// Reads no argument: the caller's arguments come back.
int MailInit(lua_State* L) {
    return lua_gettop(L);
}

int MailGetAllContactIDs(lua_State* L) {
    lua_settop(L, 0);
    lua_createtable(L, 0, 0);
    return 1;
}

int MailCreateEmail(lua_State* L) {
    const int addressType = MailAddressTypeOf(ScriptArgs(L).Text(1));
    if (addressType == kMailNone)
        return MailReturnNil(L);
    return MailReturnZero(L);
}

int MailAddEmailFileAttachment(lua_State* L) {
    const ScriptArgs args(L);
    // A resource argument is resolved as the interface defines it, though nothing is attached.
    if (!args.IsText(2) && !args.IsNil(2))
        ScriptManager::ToHandle(L, 2);
    GameEngine::EnterStorageAccess(true);
    GameEngine::EnterStorageAccess(false);
    return MailReturnFalse(L);
}

int MailReturnNothing(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

// A table only for a mailbox's name. The address type and the switch that may follow it would
// only filter e-mails, of which there are none.
int MailGetMailboxEmailIDs(lua_State* L) {
    const int mailbox = MailMailboxOf(ScriptArgs(L).Text(1));
    lua_settop(L, 0);
    if (mailbox == kMailNone)
        lua_pushnil(L);
    else
        lua_createtable(L, 0, 0);
    return 1;
}

} // namespace

void RegisterMailFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"MailInit", &MailInit},
        {"MailBeginSession", &MailReturnFalse},
        {"MailEndSession", &MailReturnFalse},
        {"MailGetAllContactIDs", &MailGetAllContactIDs},
        {"MailGetContactName", &MailReturnEmptyText},
        {"MailGetContactProps", &MailReturnNil},
        {"MailGetContactAddressType", &MailReturnNil},
        {"MailCreateEmail", &MailCreateEmail},
        {"MailSetEmailSubject", &MailReturnFalse},
        {"MailSetEmailText", &MailReturnFalse},
        {"MailAddEmailRecipient", &MailReturnFalse},
        {"MailAddEmailFileAttachment", &MailAddEmailFileAttachment},
        {"MailCanBeSent", &MailReturnFalse},
        {"MailSendAllEmails", &MailReturnZero},
        {"MailCheckMailboxEmail", &MailReturnNothing},
        {"MailGetNumMailboxEmails", &MailReturnZero},
        {"MailGetMailboxEmailIDs", &MailGetMailboxEmailIDs},
        {"MailGetMailboxEmailSubject", &MailReturnEmptyText},
        {"MailGetMailboxEmailText", &MailReturnEmptyText},
        {"MailGetMailboxEmailNumAttachments", &MailReturnZero},
        {"MailSaveMailboxEmailAttachmentAs", &MailReturnFalse},
        {"MailDeleteMailboxEmail", &MailReturnFalse},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eMail, kFunctions);
}
