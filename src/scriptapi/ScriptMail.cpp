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

int MailBeginSession(lua_State* L) {
    return MailReturnFalse(L);
}

int MailEndSession(lua_State* L) {
    return MailReturnFalse(L);
}

int MailGetAllContactIDs(lua_State* L) {
    lua_settop(L, 0);
    lua_createtable(L, 0, 0);
    return 1;
}

int MailGetContactName(lua_State* L) {
    return MailReturnEmptyText(L);
}

int MailGetContactProps(lua_State* L) {
    return MailReturnNil(L);
}

int MailGetContactAddressType(lua_State* L) {
    return MailReturnNil(L);
}

int MailCreateEmail(lua_State* L) {
    const int addressType = MailAddressTypeOf(ScriptArgs(L).Text(1));
    if (addressType == kMailNone)
        return MailReturnNil(L);
    return MailReturnZero(L);
}

// E-mail id and a text or a contact id: refused.
int MailChangeEmail(lua_State* L) {
    return MailReturnFalse(L);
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

int MailCanBeSent(lua_State* L) {
    return MailReturnFalse(L);
}

int MailSendAllEmails(lua_State* L) {
    return MailReturnZero(L);
}

int MailCheckMailboxEmail(lua_State* L) {
    lua_settop(L, 0);
    return 0;
}

// The mailbox's number, kMailNone when the name is none. The address type and the switch that
// may follow it would only filter e-mails, of which there are none.
int MailReadMailboxQuery(lua_State* L) {
    const ScriptArgs args(L);
    const int mailbox = MailMailboxOf(args.Text(1));
    lua_settop(L, 0);
    return mailbox;
}

int MailGetNumMailboxEmails(lua_State* L) {
    MailReadMailboxQuery(L);
    lua_pushnumber(L, 0);
    return 1;
}

int MailGetMailboxEmailIDs(lua_State* L) {
    if (MailReadMailboxQuery(L) == kMailNone)
        lua_pushnil(L);
    else
        lua_createtable(L, 0, 0);
    return 1;
}

int MailGetMailboxEmailSubject(lua_State* L) {
    return MailReturnEmptyText(L);
}

int MailGetMailboxEmailText(lua_State* L) {
    return MailReturnEmptyText(L);
}

int MailGetMailboxEmailNumAttachments(lua_State* L) {
    return MailReturnZero(L);
}

int MailSaveMailboxEmailAttachmentAs(lua_State* L) {
    return MailReturnFalse(L);
}

int MailDeleteMailboxEmail(lua_State* L) {
    return MailReturnFalse(L);
}

} // namespace

void RegisterMailFunctions() {
    static const ScriptFunction kFunctions[] = {
        {"MailInit", &MailInit},
        {"MailBeginSession", &MailBeginSession},
        {"MailEndSession", &MailEndSession},
        {"MailGetAllContactIDs", &MailGetAllContactIDs},
        {"MailGetContactName", &MailGetContactName},
        {"MailGetContactProps", &MailGetContactProps},
        {"MailGetContactAddressType", &MailGetContactAddressType},
        {"MailCreateEmail", &MailCreateEmail},
        {"MailSetEmailSubject", &MailChangeEmail},
        {"MailSetEmailText", &MailChangeEmail},
        {"MailAddEmailRecipient", &MailChangeEmail},
        {"MailAddEmailFileAttachment", &MailAddEmailFileAttachment},
        {"MailCanBeSent", &MailCanBeSent},
        {"MailSendAllEmails", &MailSendAllEmails},
        {"MailCheckMailboxEmail", &MailCheckMailboxEmail},
        {"MailGetNumMailboxEmails", &MailGetNumMailboxEmails},
        {"MailGetMailboxEmailIDs", &MailGetMailboxEmailIDs},
        {"MailGetMailboxEmailSubject", &MailGetMailboxEmailSubject},
        {"MailGetMailboxEmailText", &MailGetMailboxEmailText},
        {"MailGetMailboxEmailNumAttachments", &MailGetMailboxEmailNumAttachments},
        {"MailSaveMailboxEmailAttachmentAs", &MailSaveMailboxEmailAttachmentAs},
        {"MailDeleteMailboxEmail", &MailDeleteMailboxEmail},
    };
    RegisterScriptFamily(ScriptFunctionFamily::eMail, kFunctions);
}
